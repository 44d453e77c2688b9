// Shading of the 3-D model preview: faces toward the camera lean to the warm
// colour, faces turned away to the cool one, both through a base-5 ramp so
// that the change shows mostly near the extremes. ShadeModelFragment in
// Model3DViewMath.cpp computes the same colour on the CPU; keep both alike.
void MAIN()
{
    if (baseColor != warmColor || baseColor != coolColor) {
        const float cutoff = 0.4;
        // The camera looks along -Z and never turns, so the world normal's
        // Z is the facing.
        float n = clamp(dot(normalize(VAR_WORLD_NORMAL), vec3(0.0, 0.0, 1.0)), 0.0, 1.0);
        vec3 target;
        float t;
        float e;
        if (n > cutoff) {
            target = warmColor.rgb;
            t = clamp((n - cutoff) / 0.6, 0.0, 1.0);
            e = t;
        } else {
            target = coolColor.rgb;
            t = clamp(n / 0.4, 0.0, 1.0);
            e = 1.0 - t;
        }
        if (t > 0.0)
            e = (pow(5.0, e) - 1.0) / 4.0;
        vec3 c = clamp(mix(baseColor.rgb, target, e), 0.0, 1.0);
        BASE_COLOR = vec4(c, 1.0);
        EMISSIVE_COLOR = c * 0.15;
    }
    ROUGHNESS = 1.0;
}

// Matte lighting: plain Lambert diffuse from each light and no specular
// term. Quick 3D's default (Burley diffuse with a GGX specular per light)
// costs most of a frame on a software renderer and, at roughness 1, only
// brightens the silhouette toward the light, against the cool edge colour
// above.
void DIRECTIONAL_LIGHT()
{
    DIFFUSE += BASE_COLOR.rgb * LIGHT_COLOR * SHADOW_CONTRIB * max(0.0, dot(NORMAL, TO_LIGHT_DIR));
}

void SPECULAR_LIGHT()
{
}
