#!/usr/bin/python3
"""Makes the bundles the import tests open, in the folder given.

normal.qnzip is packed by Info-ZIP zip from a manifest and files, as a
bundle from another program would be. The others are crafted with zipfile
(and a little struct) to carry what no honest export writes: names that
climb out of the data folders, a link entry, a central directory that
promises far more than the archive holds, and entries sharing their data.
"""

import base64
import json
import os
import struct
import subprocess
import sys
import zipfile

OUT = sys.argv[1]
VERSION = {"Bundle": "1.0", "Quenmark": "0.0.1"}
CORRECTION = b"0,0.10\n100,0.25\n"


def manifest(items):
    return json.dumps({"KestrixSoftware": {"version": VERSION, "manifest": items, "guid": "fixture01"}},
                      indent=1).encode()


def device(guid, name, secret=None, **settings):
    profile = {"Name": "Custom GCode", "DisplayName": name, "GUID": guid, "Width": 600.0, "Height": 400.0,
               "Type": "Serial", "OperationsLibraries": ["Cut.qnops"], "Settings": settings}
    if secret:
        profile["RestPendantSecret"] = secret
        profile["RestPendantEnabled"] = True
    return json.dumps({"DeviceList": [profile]}).encode()


def item(action, name, filename, group, size, **extra):
    record = {"action": action, "name": name, "filename": filename, "group": group, "size": size}
    record.update(extra)
    return record


def normal():
    files = {
        "prefs.json": json.dumps({"GridSpacing": 25.0, "RestAllowNetwork": True, "TelemetryEnabled": True,
                                  "LastExportPath": "/elsewhere/exports", "FromBundleOnly": 1}).encode(),
        "hotkeys.json": json.dumps({"actionZoom_In": "Ctrl+Shift+I"}).encode(),
        "image_presets.kximg": json.dumps({"Photo": {"dpi": 300}, "Line Art": {"dpi": 600}}).encode(),
        "Default.tools": b'{"tools": ["6mm flat"]}',
        "Default_1.tools": b'{"tools": ["3mm ball"]}',
        "Empty.tools": b"",
        "Cut.qnops": b'{"operations": []}',
        "device.json": device("DEVFIXTURE1", "Fixture Router", CorrectionFile="table.csv",
                              CorrectionData=base64.b64encode(CORRECTION).decode(), secret="s3cret"),
    }
    items = [
        item("import-settings", "Preferences", "prefs.json", "Application", len(files["prefs.json"])),
        item("import-hotkeys", "Hotkeys", "hotkeys.json", "Application", len(files["hotkeys.json"])),
        item("import-imagepresets", "Image Presets", "image_presets.kximg", "Application",
             len(files["image_presets.kximg"])),
        item("import-device", "Fixture Router", "device.json", "Devices", len(files["device.json"]),
             **{"link-name": "Default.tools", "link-filename": "Default.tools"}),
        item("import-toollib", "Default.tools", "Default.tools", "Tool Libraries", len(files["Default.tools"]),
             source="Default.tools"),
        item("import-toollib", "Default.tools", "Default_1.tools", "Tool Libraries", len(files["Default_1.tools"]),
             source="Default.tools"),
        item("import-toollib", "Empty.tools", "Empty.tools", "Tool Libraries", 0, source="Empty.tools"),
        item("import-oplib", "Cut.qnops", "Cut.qnops", "Operation Libraries", len(files["Cut.qnops"]),
             source="Cut.qnops"),
    ]
    folder = os.path.join(OUT, "normal")
    os.makedirs(folder, exist_ok=True)
    files["KestrixSoftware.json"] = manifest(items)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    target = os.path.join(OUT, "normal.qnzip")
    if os.path.exists(target):
        os.remove(target)
    subprocess.run(["zip", "-q", "-X", "-j", target] + [os.path.join(folder, n) for n in files], check=True)


def crafted(name, items, entries, link_names=()):
    with zipfile.ZipFile(os.path.join(OUT, name), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("KestrixSoftware.json", manifest(items))
        for entry, data in entries.items():
            info = zipfile.ZipInfo(entry)
            info.compress_type = zipfile.ZIP_DEFLATED
            if entry in link_names:
                info.create_system = 3
                info.external_attr = (0o120777 << 16)
            z.writestr(info, data)


def central_directory(path):
    """Offsets of the central directory records and the end record."""
    data = open(path, "rb").read()
    end = data.rfind(b"PK\x05\x06")
    count, size, start = struct.unpack("<HII", data[end + 10:end + 20])
    records, at = [], start
    for _ in range(count):
        records.append(at)
        name_len, extra_len, comment_len = struct.unpack("<HHH", data[at + 28:at + 34])
        at += 46 + name_len + extra_len + comment_len
    return bytearray(data), records, end


def huge_sizes(name, entries):
    """Each entry claims nearly 4 GiB unpacked: together far over the budget."""
    crafted(name, [item("import-toollib", n, n, "Tool Libraries", 10, source=n) for n in entries],
            {n: b"x" * 10 for n in entries})
    path = os.path.join(OUT, name)
    data, records, _ = central_directory(path)
    for at in records:
        name_len = struct.unpack("<H", data[at + 28:at + 30])[0]
        if data[at + 46:at + 46 + name_len].decode() in entries:
            struct.pack_into("<I", data, at + 24, 0xFFFFFF00)
    open(path, "wb").write(bytes(data))


def shared_data(name, copies):
    """Several directory records pointing at one stored entry's data."""
    payload = b"{}" + b" " * 4000
    with zipfile.ZipFile(os.path.join(OUT, name), "w", zipfile.ZIP_STORED) as z:
        z.writestr("shared.tools", payload)
    path = os.path.join(OUT, name)
    data, records, end = central_directory(path)
    record = bytes(data[records[0]:end])
    name_len = struct.unpack("<H", record[28:30])[0]
    names = ["shared%d.tools" % i for i in range(copies)]
    clones = b""
    for n in names:
        encoded = n.encode()
        clones += record[:28] + struct.pack("<H", len(encoded)) + record[30:46] + encoded + record[46 + name_len:]
    manifest_bytes = manifest([item("import-toollib", n, n, "Tool Libraries", len(payload), source=n)
                               for n in names])
    # The manifest goes in as a stored entry of its own ahead of the directory.
    local = struct.pack("<IHHHHHIIIHH", 0x04034b50, 20, 0, 0, 0, 0, zipfile.crc32(manifest_bytes),
                        len(manifest_bytes), len(manifest_bytes), len(b"KestrixSoftware.json"), 0)
    head = bytes(data[:records[0]])
    manifest_at = len(head)
    head += local + b"KestrixSoftware.json" + manifest_bytes
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, 20, 20, 0, 0, 0, 0, zipfile.crc32(manifest_bytes),
                          len(manifest_bytes), len(manifest_bytes), len(b"KestrixSoftware.json"), 0, 0, 0, 0, 0,
                          manifest_at) + b"KestrixSoftware.json"
    directory = central + clones
    count = 1 + copies
    end_record = struct.pack("<IHHHHIIH", 0x06054b50, 0, 0, count, count, len(directory), len(head), 0)
    open(path, "wb").write(head + directory + end_record)


def art_library(entries):
    """An art library as the program writes one: header, data area, directory."""
    data, records = b"", b""
    for name, thumbnail, shapes in entries:
        at = 8 + len(data)
        data += thumbnail + shapes
        units = name.encode("utf-16-be").ljust(104, b"\0")
        records += units + struct.pack(">iiii", at, len(thumbnail), at + len(thumbnail), len(shapes))
        records += struct.pack(">dd", 10.0, 20.0)
    return struct.pack(">ii", 8 + len(data), len(entries)) + data + records


def art():
    """A real library beside two that only claim to be one: 64 MiB of zeros
    in 64 KiB of zip, and a right header over a filler."""
    real = art_library([("Star", b"\x89PNG thumbnail", b"compressed shapes")])
    filler = struct.pack(">ii", 8 + (1 << 20), 0) + b"\0" * (1 << 20)
    items = [item("import-artlib", "Real", "real.kxart", "Art Libraries", len(real), source="real.kxart"),
             item("import-artlib", "Bomb", "bomb.kxart", "Art Libraries", 64 << 20, source="bomb.kxart"),
             item("import-artlib", "Filler", "filler.kxart", "Art Libraries", len(filler),
                  source="filler.kxart")]
    with zipfile.ZipFile(os.path.join(OUT, "art.qnzip"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("KestrixSoftware.json", manifest(items))
        z.writestr("real.kxart", real)
        z.writestr("filler.kxart", filler)
        info = zipfile.ZipInfo("bomb.kxart")
        info.compress_type = zipfile.ZIP_DEFLATED
        with z.open(info, "w") as bomb:
            zeros = b"\0" * (1 << 20)
            for _ in range(64):
                bomb.write(zeros)


def main():
    os.makedirs(OUT, exist_ok=True)
    normal()
    evil = b'{"tools": ["evil"]}'
    crafted("traversal.qnzip",
            [item("import-toollib", "Evil", "../../evil.tools", "Tool Libraries", len(evil))],
            {"../../evil.tools": evil})
    crafted("absolute.qnzip",
            [item("import-toollib", "Evil", "abs.tools", "Tool Libraries", len(evil),
                  source=os.path.join(OUT, "outside", "evil.tools"))],
            {"abs.tools": evil})
    crafted("correction.qnzip",
            [item("import-device", "Evil Router", "device.json", "Devices", 100)],
            {"device.json": device("DEVEVIL0001", "Evil Router", CorrectionFile="../../../evil.csv",
                                   CorrectionData=base64.b64encode(b"evil").decode())})
    crafted("link.qnzip",
            [item("import-toollib", "Linked", "link.tools", "Tool Libraries", 20, source="link.tools")],
            {"link.tools": os.path.join(OUT, "outside", "target.tools").encode()}, link_names=("link.tools",))
    huge_sizes("huge.qnzip", ["big1.tools", "big2.tools", "big3.tools"])
    shared_data("shared.qnzip", 6)
    # Two names that differ in letter case only, each with bytes of its own.
    crafted("cases.qnzip",
            [item("import-toollib", "Case", "Case.tools", "Tool Libraries", 12, source="Case.tools"),
             item("import-toollib", "case", "case.tools", "Tool Libraries", 12, source="case.tools")],
            {"case.tools": b'{"low": 1}', "Case.tools": b'{"up": 1}'})
    # A device over a connection this program does not have.
    unknown = json.loads(device("DEVUNKNOWN1", "Telepathic Router"))
    unknown["DeviceList"][0]["Type"] = "Telepathy"
    crafted("unknown-device.qnzip",
            [item("import-device", "Telepathic Router", "device.json", "Devices", 100)],
            {"device.json": json.dumps(unknown).encode()})
    art()
    os.makedirs(os.path.join(OUT, "outside"), exist_ok=True)
    with open(os.path.join(OUT, "not-a-zip.qnvendor"), "wb") as f:
        f.write(b"this is not a zip archive\n")


main()
