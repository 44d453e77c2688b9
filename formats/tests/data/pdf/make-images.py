# Small pictures for make-fixtures.sh: gray, colour and transparent PNGs, a JPEG
# and a two-tone one-bit TIFF.
from PIL import Image
g = Image.new('L', (4, 2)); g.putdata([0, 64, 128, 255, 255, 128, 64, 0]); g.save('gray.png')
c = Image.new('RGB', (2, 2)); c.putdata([(255,0,0),(0,255,0),(0,0,255),(255,255,255)]); c.save('rgb.png')
a = Image.new('RGBA', (2, 2)); a.putdata([(0,0,0,255),(0,0,0,128),(0,0,0,0),(255,255,255,255)]); a.save('alpha.png')
j = Image.new('RGB', (8, 8), (200, 200, 200)); j.save('photo.jpg', quality=95)
f = Image.new('1', (16, 8), 1)
for x in range(8):
    for y in range(8): f.putpixel((x, y), 0)
f.save('fax-raw.tif')
