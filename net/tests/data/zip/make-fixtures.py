#!/usr/bin/env python3
"""Writes the zip fixtures of the archive reader's tests. Run it here."""
import struct
import zipfile

with zipfile.ZipFile('plain.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('Dir/', '')
    z.writestr('Dir/Read Me.TXT', 'hello, archive\n')
    z.writestr('big.bin', b'a' * 1000)

# big.bin again, with both headers claiming 10 bytes where 1000 inflate.
with zipfile.ZipFile('lying.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('big.bin', b'a' * 1000)
data = bytearray(open('lying.zip', 'rb').read())
local = data.find(b'PK\x03\x04')
struct.pack_into('<I', data, local + 22, 10)
central = data.find(b'PK\x01\x02')
struct.pack_into('<I', data, central + 24, 10)
open('lying.zip', 'wb').write(bytes(data))
