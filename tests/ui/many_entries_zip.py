import struct, sys, zlib
# 200,000 empty stored entries in 200 folders: local headers, the central
# directory, and the ZIP64 end records that more than 65,535 entries need.
out, folders, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
local, central = bytearray(), bytearray()
n = 0
for d in range(folders):
    for f in range(files):
        name = ('папка %03d/файл %04d.txt' % (d, f)).encode()
        off = len(local)
        local += struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0x800, 0, 0, 0x21, 0, 0, 0, len(name), 0) + name
        central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 0x0314, 20, 0x800, 0, 0, 0x21, 0, 0, 0,
                               len(name), 0, 0, 0, 0, 0o100644 << 16, off) + name
        n += 1
cd_off, cd_size = len(local), len(central)
z64 = struct.pack('<IQHHIIQQQQ', 0x06064b50, 44, 45, 45, 0, 0, n, n, cd_size, cd_off)
loc = struct.pack('<IIQI', 0x07064b50, 0, cd_off + cd_size, 1)
eocd = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 0xFFFF, 0xFFFF, cd_size, cd_off, 0)
with open(out, 'wb') as fh:
    fh.write(local + central + z64 + loc + eocd)
