#!/usr/bin/env python3
# Writes the small vendor bundles the new-device wizard offers, one per maker,
# each with a 32 x 32 picture of the same name. Each bundle holds one custom
# G-code device profile and the manifest; run it here to make them again.
# Each profile has a GUID of its own, as every device profile must, made from
# the maker's name so that the bundles come out the same every time.
import base64, io, json, struct, uuid, zlib, zipfile, hashlib

MAKERS = ["AvidCNC", "Carbide3D", "FoxAlien", "Inventables", "Maslow", "Onefinity",
          "Sainsmart", "Sienci", "TwoTrees", "V1 Engineering", "Vevor"]

def png(rgb):
    w = h = 32
    rows = b"".join(b"\x00" + bytes(rgb) * w for _ in range(h))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))

def fixed(name, data):
    info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
    info.compress_type = zipfile.ZIP_DEFLATED
    return info, data

for maker in MAKERS:
    digest = hashlib.sha1(maker.encode()).digest()
    guid = "{" + str(uuid.UUID(bytes=hashlib.sha1(b"Quenmark vendor " + maker.encode()).digest()[:16], version=5)) + "}"
    device = {"DeviceList": [{"Name": "Custom GCode", "Type": "Serial", "DisplayName": maker,
                              "GUID": base64.b64encode(guid.encode()).decode(),
                              "Width": 600.0, "Height": 400.0,
                              "Settings": {"GCodeFlavor": "grbl"}}]}
    profile = json.dumps(device, indent=4).encode()
    entry = maker.replace(" ", "_") + ".qndev"
    manifest = {"KestrixSoftware": {
        "guid": hashlib.sha1(maker.encode()).hexdigest()[:10],
        "manifest": [{"action": "import-device", "filename": entry, "group": "Devices",
                      "icon": "protocol:Custom GCode", "name": maker, "size": len(profile),
                      "source": entry}],
        "version": {"Bundle": "1.0", "Quenmark": "1.0.00"}}}
    with zipfile.ZipFile(maker + ".qnzip", "w") as z:
        z.writestr(*fixed(entry, profile))
        z.writestr(*fixed("KestrixSoftware.json", json.dumps(manifest, indent=4, sort_keys=True).encode()))
    with open(maker + ".png", "wb") as f:
        f.write(png(digest[:3]))
