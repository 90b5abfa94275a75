# The areas of single characters set in a font file by FreeType (through Pillow), in units of the em squared:
# reads a JSON list of characters on standard input, writes {character: area} as JSON.
import json
import sys

from PIL import Image, ImageDraw, ImageFont

font_file, em = sys.argv[1], int(sys.argv[2])
font = ImageFont.truetype(font_file, size=em)
areas = {}
for character in json.loads(sys.stdin.read()):
    left, top, right, bottom = font.getbbox(character)
    image = Image.new('L', (max(1, right - left + 4), max(1, bottom - top + 4)), 0)
    ImageDraw.Draw(image).text((2 - left, 2 - top), character, font=font, fill=255)
    covered = sum(count * level for level, count in enumerate(image.histogram()))
    areas[character] = covered / 255 / (em * em)
print(json.dumps(areas))
