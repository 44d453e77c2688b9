#pragma once

#include <QList>

// One depth level of relief roughing: its depth below the stock top and the
// grey value (0..255) up to which image pixels lie deep enough to be cleared
// at it. White is the start depth, black the final depth.
struct RoughingLevel
{
    float depth = 0.0f;
    int threshold = 0;
};

// Level h of N = max(ceil((finalDepth - startDepth) / passDepth), 1) lies at
// max(0, min(finalDepth, h * passDepth + startDepth - stockToLeave)); its
// threshold is floor(255 * the fraction of the depth range still below the
// level and its allowance). Empty for a range of no depth.
QList<RoughingLevel> RoughingLevels(float startDepth, float finalDepth, float passDepth, float stockToLeave);
