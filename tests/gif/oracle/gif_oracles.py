#!/usr/bin/python3
"""Checks the GIF codec (through the gifraw tool) against independent codecs:
ImageMagick, gifsicle, giflib's giftext and Pillow.

usage: gif_oracles.py GIFRAW [unittest arguments]"""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import unittest

from PIL import Image, ImageChops, ImageStat

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from system_tools import find_tool  # noqa: E402

GIFRAW = None
# Random pictures (plasma) are drawn from a fixed seed, so every run checks the same pixels.
SEED = ["-seed", "1"]
MAGICK = find_tool("convert-im6.q16", "convert.im6", "magick")
GIFSICLE = find_tool("gifsicle")
GIFTEXT = find_tool("giftext")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def run(args, stdin=None):
    return subprocess.run(args, input=stdin, capture_output=True, timeout=60)


def decode(path, out_dir):
    """Runs gifraw decode; returns (frames, warnings) with frames as dicts."""
    result = run([GIFRAW, "decode", path, out_dir])
    if result.returncode != 0:
        raise AssertionError(f"gifraw failed on {path}: {result.stderr.decode()}")
    frames = []
    for line in result.stdout.decode().splitlines():
        fields = line.split()
        if fields[0] == "frame":
            i, left, top, width, height, transparent, interlaced = map(int, fields[1:])
            frame = dict(index=i, box=(left, top, left + width, top + height), width=width, height=height,
                         transparent=transparent, interlaced=interlaced)
            if out_dir != "-" and width and height:
                frame["rgba"] = read(f"{out_dir}/frame-{i}.rgba")
                frame["idx"] = read(f"{out_dir}/frame-{i}.idx")
            frames.append(frame)
    warnings = [l for l in result.stderr.decode().splitlines() if l.startswith("warning:")]
    return frames, warnings


def magick_rgba(path, index):
    result = run([MAGICK, f"{path}[{index}]", "+repage", "rgba:-"])
    assert result.returncode == 0, result.stderr.decode()
    return result.stdout


def giflib_indexes(path):
    """Pixels of the first frame in stream order, as giflib reads them."""
    result = run([GIFTEXT, "-r", path])
    assert result.returncode == 0, result.stderr.decode()
    return result.stdout


def interlaced_rows(height):
    return [y for start, step in ((0, 8), (4, 8), (2, 4), (1, 2)) for y in range(start, height, step)]


def same_rgba(ours, theirs):
    """Equal colours where opaque; transparent pixels need only agree on being transparent."""
    if len(ours) != len(theirs):
        return False
    for i in range(0, len(ours), 4):
        if ours[i + 3] != theirs[i + 3]:
            return False
        if ours[i + 3] and ours[i:i + 3] != theirs[i:i + 3]:
            return False
    return True


class Corpus:
    """GIF files written by ImageMagick, gifsicle and Pillow."""

    def __init__(self, folder):
        self.folder = folder
        self.files = []
        rng = random.Random(7)
        for colors in (2, 5, 16, 77, 256):
            for interlace in ("None", "GIF"):
                self.magick(f"plasma-{colors}-{interlace}", ["-size", "61x47", "plasma:fractal", "-interlace", interlace,
                                                              "-colors", str(colors)])
        self.magick("noise-256", ["-size", "96x96", "xc:", "+noise", "Random", "-colors", "256", "+dither"])
        self.magick("line-1xN", ["-size", "1x53", "gradient:red-blue", "-colors", "16"])
        self.magick("line-Nx1", ["-size", "53x1", "gradient:red-blue", "-colors", "16"])
        self.magick("comment-loop", ["-comment", "written for the codec's tests", "-loop", "3", "-delay", "7",
                                     "-size", "20x10", "xc:red", "-size", "20x10", "xc:blue", "+map"])
        self.magick("local-tables", ["-size", "32x24", "plasma:red-yellow", "-size", "32x24", "plasma:blue-green",
                                     "-colors", "32"])
        anim = self.magick("animation", ["-delay", "5", "-size", "40x30", "xc:white",
                                         "(", "-clone", "0", "-fill", "red", "-draw", "circle 10,10 15,15", ")",
                                         "(", "-clone", "1", "-fill", "blue", "-draw", "rectangle 20,5 35,25", ")",
                                         "-loop", "0"])
        self.gifsicle("optimized", ["-O3", anim])
        self.gifsicle("gifsicle-interlaced", ["--interlace", "--comment", "interlaced by gifsicle", "--loopcount=5",
                                              self.path("plasma-256-None")])
        self.gifsicle("gifsicle-64", ["--colors", "64", "--no-interlace", self.path("plasma-256-GIF")])
        for name, size in (("pil-noise", (80, 80)), ("pil-tall", (1, 300)), ("pil-wide", (300, 1)),
                           ("pil-odd", (13, 11))):
            image = Image.new("P", size)
            image.putdata([rng.randrange(256) for _ in range(size[0] * size[1])])
            image.putpalette([rng.randrange(256) for _ in range(768)])
            image.save(self.path(name), interlace=name == "pil-odd")
        frames = []
        for shade in range(4):
            image = Image.new("P", (24, 18), shade)
            image.putpalette([v for i in range(256) for v in ((i * 60 + shade * 40) % 256, i, 255 - i)])
            frames.append(image)
        frames[0].save(self.path("pil-animation"), save_all=True, append_images=frames[1:], duration=40, loop=2,
                       comment=b"pillow frames", transparency=1)

    def path(self, name):
        return os.path.join(self.folder, name + ".gif")

    def magick(self, name, args):
        path = self.path(name)
        subprocess.run([MAGICK, *SEED, *args, path], check=True, capture_output=True)
        self.files.append(path)
        return path

    def gifsicle(self, name, args):
        path = self.path(name)
        subprocess.run([GIFSICLE, *args, "-o", path], check=True, capture_output=True)
        self.files.append(path)
        return path


class DecodeCorpus(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.corpus = Corpus(cls.tmp.name)
        cls.corpus.files += [cls.corpus.path(n) for n in ("pil-noise", "pil-tall", "pil-wide", "pil-odd", "pil-animation")]

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_every_frame_matches_imagemagick(self):
        for path in self.corpus.files:
            with self.subTest(file=os.path.basename(path)):
                out = tempfile.mkdtemp(dir=self.tmp.name)
                frames, warnings = decode(path, out)
                self.assertEqual([], warnings)
                self.assertGreater(len(frames), 0)
                for frame in frames:
                    self.assertTrue(same_rgba(frame["rgba"], magick_rgba(path, frame["index"])),
                                    f"frame {frame['index']} differs from ImageMagick")

    def test_first_frame_indexes_match_pillow_and_giflib(self):
        for path in self.corpus.files:
            with self.subTest(file=os.path.basename(path)):
                out = tempfile.mkdtemp(dir=self.tmp.name)
                frame = decode(path, out)[0][0]
                with Image.open(path) as image:
                    self.assertEqual("P", image.mode)
                    self.assertEqual(image.crop(frame["box"]).tobytes(), frame["idx"])
                raw = giflib_indexes(path)[:frame["width"] * frame["height"]]
                if frame["interlaced"]:
                    rows = interlaced_rows(frame["height"])
                    ordered = bytearray(len(raw))
                    for i, y in enumerate(rows):
                        ordered[y * frame["width"]:(y + 1) * frame["width"]] = raw[i * frame["width"]:(i + 1) * frame["width"]]
                    raw = bytes(ordered)
                self.assertEqual(raw, frame["idx"])


class EncodeRoundTrip(unittest.TestCase):
    """Random index buffers written by both encoders and read back by the other codecs."""

    def images(self):
        rng = random.Random(11)
        for bits in (1, 2, 3, 4, 5, 8):
            colors = 1 << bits
            for width, height in ((1, 1), (1, 37), (37, 1), (19, 4), (64, 48), (200, 150)):
                noise = bytes(rng.randrange(colors) for _ in range(width * height))
                yield f"noise-{bits}-{width}x{height}", bits, width, height, noise
            runs = bytearray()
            while len(runs) < 120 * 90:
                runs += bytes([rng.randrange(colors)]) * rng.choice((1, 2, 3, 7, 40, 300, 2000))
            yield f"runs-{bits}", bits, 120, 90, bytes(runs[:120 * 90])
        yield "uniform-1000", 8, 1000, 1, bytes(1000)
        yield "uniform-large", 4, 500, 400, bytes([9]) * 200000

    def test_both_encoders_read_back_index_exact(self):
        with tempfile.TemporaryDirectory() as tmp:
            for name, bits, width, height, pixels in self.images():
                # Distinct colours, so that RGB output identifies the index.
                palette = b"".join(bytes([i, (i * 7) % 256, 255 - i]) for i in range(1 << bits))
                write(f"{tmp}/p.rgb", palette)
                write(f"{tmp}/f.idx", pixels)
                for method in ("lzw", "rle"):
                    for interlace in ([], ["--interlace"]):
                        with self.subTest(image=name, method=method, interlace=bool(interlace)):
                            out = f"{tmp}/out.gif"
                            result = run([GIFRAW, "encode", out, method, str(width), str(height), f"{tmp}/p.rgb",
                                          *interlace, f"{tmp}/f.idx"])
                            self.assertEqual(0, result.returncode, result.stderr.decode())
                            with Image.open(out) as image:
                                self.assertEqual(pixels, image.tobytes())
                            expected = b"".join(palette[p * 3:p * 3 + 3] + b"\xff" for p in pixels)
                            self.assertEqual(expected, magick_rgba(out, 0))
                            text = run([GIFTEXT, "-r", out])
                            self.assertEqual(0, text.returncode, text.stderr.decode())
                            self.assertEqual(b"", text.stderr)
                            raw = text.stdout
                            if interlace:
                                rows = interlaced_rows(height)
                                raw = b"".join(raw[rows.index(y) * width:(rows.index(y) + 1) * width] for y in range(height))
                            self.assertEqual(pixels, raw)


class EncodeTrueColor(unittest.TestCase):
    """True-colour frames imported through the colour reduction, read back by the other codecs."""

    def test_frames_with_few_colors_keep_them_exactly(self):
        rng = random.Random(17)
        with tempfile.TemporaryDirectory() as tmp:
            width, height = 45, 31
            frames = []
            for count in (1, 2, 200, 256):
                colors = [bytes(rng.randrange(256) for _ in range(3)) for _ in range(count)]
                pixels = [rng.choice(colors) for _ in range(width * height)]
                pixels[:count] = colors  # every colour occurs
                frames.append(b"".join(p + b"\xff" for p in pixels))
                write(f"{tmp}/f{len(frames)}.rgba", frames[-1])
            for method in ("lzw", "rle"):
                with self.subTest(method=method):
                    out = f"{tmp}/{method}.gif"
                    result = run([GIFRAW, "encode-rgba", out, method, str(width), str(height), "0", "0", "8",
                                  *[f"{tmp}/f{i + 1}.rgba" for i in range(len(frames))]])
                    self.assertEqual(0, result.returncode, result.stderr.decode())
                    self.assertEqual(b"", result.stderr)
                    for i, expected in enumerate(frames):
                        self.assertEqual(expected, magick_rgba(out, i), f"frame {i}")
                    with Image.open(out) as image:
                        self.assertEqual(expected_rgb(frames[0]), image.convert("RGB").tobytes())

    def test_too_many_colors_without_reduction_fail(self):
        with tempfile.TemporaryDirectory() as tmp:
            write(f"{tmp}/f.rgba", b"".join(bytes([i % 256, i // 256, 0, 255]) for i in range(257)))
            result = run([GIFRAW, "encode-rgba", f"{tmp}/o.gif", "lzw", "257", "1", "0", "0", "8", f"{tmp}/f.rgba"])
            self.assertEqual(1, result.returncode)
            self.assertIn(b"Color table overflow", result.stderr)

    def test_reduced_frames_decode_alike_everywhere(self):
        with tempfile.TemporaryDirectory() as tmp:
            subprocess.run([MAGICK, *SEED, "-size", "120x90", "plasma:fractal", "-depth", "8", "rgba:" + f"{tmp}/p.rgba"], check=True)
            source = Image.frombytes("RGBA", (120, 90), read(f"{tmp}/p.rgba")).convert("RGB")
            for method, mode in (("7", "0"), ("7", "1"), ("6", "2"), ("8", "5"), ("5", "6")):
                with self.subTest(method=method, mode=mode):
                    out = f"{tmp}/o.gif"
                    result = run([GIFRAW, "encode-rgba", out, "lzw", "120", "90", method, mode, "8", f"{tmp}/p.rgba"])
                    self.assertEqual(0, result.returncode, result.stderr.decode())
                    frames, warnings = decode(out, tempfile.mkdtemp(dir=tmp))
                    self.assertEqual([], warnings)
                    self.assertEqual(frames[0]["rgba"], magick_rgba(out, 0))
                    with Image.open(out) as image:
                        self.assertGreater(psnr(source, image.convert("RGB")), 20)


def expected_rgb(rgba):
    return b"".join(rgba[i:i + 3] for i in range(0, len(rgba), 4))


class DamagedFiles(unittest.TestCase):
    """Cut and corrupted files end with a warning or a clean error, never a crash."""

    def test_every_cut_and_flipped_byte_ends_cleanly(self):
        with tempfile.TemporaryDirectory() as tmp:
            corpus_dir = tempfile.mkdtemp(dir=tmp)
            source = f"{corpus_dir}/anim.gif"
            subprocess.run([MAGICK, *SEED, "-delay", "5", "-size", "23x17", "plasma:fractal", "-size", "23x17",
                            "plasma:fractal", "-colors", "16", "-comment", "cut", "-loop", "0", source], check=True)
            data = read(source)
            rng = random.Random(3)
            cases = [("cut", n, data[:n]) for n in range(len(data))]
            for i in range(300):
                damaged = bytearray(data)
                position = rng.randrange(len(data))
                damaged[position] ^= 1 << rng.randrange(8)
                cases.append(("flip", position, bytes(damaged)))
            known = {"Premature end of data", "Decoder bit buffer under-run", "Invalid Image trailer",
                     "Unknown GIF block type", "Image exceeds Logical Screen size",
                     "Invalid color index", "Invalid GIF data", "Unsupported Application Extension block size",
                     # a block that breaks off after a frame ends the load with its error as a warning
                     "Circular decoder table entry", "Image dimensions exceed the image data"}
            for kind, position, damaged in cases:
                path = f"{tmp}/d.gif"
                write(path, damaged)
                result = run([GIFRAW, "decode", path, "-"])
                with self.subTest(kind=kind, position=position):
                    self.assertIn(result.returncode, (0, 1), result.stderr.decode())
                    for line in result.stderr.decode().splitlines():
                        if line.startswith("warning: "):
                            self.assertIn(line[9:], known)
                        else:
                            self.assertTrue(line.startswith("error: GIFException: ") or
                                            line.startswith("error: EReadError"), line)


def clear_code_lzw(pixels, code_size=2):
    """Image data that sends a clear code before every pixel, so no decoder builds a table."""
    clear, end, width = 1 << code_size, (1 << code_size) + 1, code_size + 1
    bits = nbits = 0
    packed = bytearray()
    for code in [c for p in pixels for c in (clear, p)] + [end]:
        bits |= code << nbits
        nbits += width
        while nbits >= 8:
            packed.append(bits & 255)
            bits >>= 8
            nbits -= 8
    if nbits:
        packed.append(bits)
    blocks = b"".join(bytes([len(packed[i:i + 255])]) + packed[i:i + 255] for i in range(0, len(packed), 255))
    return bytes([code_size]) + blocks + b"\0"


def hand_made_gif(*blocks, width=4, height=4):
    screen = struct.pack("<6sHHBBB", b"GIF89a", width, height, 0x81, 0, 0)
    return screen + bytes([255, 0, 0, 0, 0, 255, 0, 255, 0, 255, 255, 255]) + b"".join(blocks) + b";"


def image_block(pixels, box=(0, 0, 4, 4)):
    return b"," + struct.pack("<HHHHB", *box, 0) + clear_code_lzw(pixels)


def graphic_control(disposal, transparent=None, delay=5):
    flags = disposal << 2 | (transparent is not None)
    return b"!\xf9\x04" + struct.pack("<BHB", flags, delay, transparent or 0) + b"\0"


GRAPHIC_CONTROL = b"!\xf9\x04\x04\x05\x00\x00\x00"
FIRST, SECOND = image_block([0] * 8 + [1] * 8), image_block([2, 3] * 8)
JUNK = ["warning: Unknown GIF block type"]
MALFORMED = ["warning: Invalid GIF data"]
# Stray bytes as a damaged file ends: an introducer among them starts no extension that
# the data can hold, a separator no image.
STRAY_INTRODUCER = bytes.fromhex("e9d921807a977c0ff732")
STRAY_SEPARATOR = bytes.fromhex("e92c807a977c0ff732112233")


class HandMadeFiles(unittest.TestCase):
    """Files other decoders read, built byte by byte. Each row: the file, the frames and
    warnings we give, and the frame counts of Pillow, ImageMagick, gifsicle and giflib
    (None: it reads no frame); the frames we keep must show what they show. Like them we
    skip what starts no block and read on (gifsicle complains, giflib stops), keep
    malformed extensions as read, and keep the frames before a block that breaks off."""

    CASES = [
        ("unknown extension label", hand_made_gif(b"!\x42\x03abc\x02de\x00", GRAPHIC_CONTROL, FIRST,
                                                  GRAPHIC_CONTROL, SECOND), 2, [], (2, 2, 2, 2)),
        ("stray byte after a graphic control extension",
         hand_made_gif(GRAPHIC_CONTROL, FIRST, GRAPHIC_CONTROL, b"\x07", SECOND), 2, JUNK, (2, 2, 2, 1)),
        ("comment after the last image", hand_made_gif(FIRST, GRAPHIC_CONTROL, SECOND, b"!\xfe\x05hello\x00"), 2, [],
         (2, 2, 2, 2)),
        ("junk byte between images", hand_made_gif(FIRST, b"\x07", SECOND), 2, JUNK, (2, 2, 2, 1)),
        ("application extension of block size 3", hand_made_gif(b"!\xff\x03abc\x02de\x00", FIRST, SECOND), 2,
         ["warning: Unsupported Application Extension block size"], (2, 2, 2, 2)),
        ("loop sub-block of 1 byte", hand_made_gif(b"!\xff\x0bNETSCAPE2.0\x01\x01\x00", FIRST, SECOND), 2, MALFORMED,
         (2, 2, 2, 2)),
        ("plain text block of 3 bytes", hand_made_gif(FIRST, b"!\x01\x03abc\x02hi\x00", SECOND), 2, MALFORMED,
         (2, 2, 2, 2)),
        ("graphic control block of 2 bytes", hand_made_gif(FIRST, b"!\xf9\x02\x04\x07\x00", SECOND), 2, MALFORMED,
         (None, 2, 2, 1)),
        ("junk with an introducer in place of the trailer", hand_made_gif(FIRST)[:-1] + STRAY_INTRODUCER, 1, JUNK,
         (1, 1, 1, 1)),
        ("junk with an introducer between images", hand_made_gif(FIRST, STRAY_INTRODUCER[:6], SECOND), 1, JUNK,
         (1, 1, 1, 1)),
        ("junk with a separator in place of the trailer", hand_made_gif(FIRST)[:-1] + STRAY_SEPARATOR, 1, JUNK,
         (2, None, None, 1)),
        ("introducer in place of the trailer", hand_made_gif(FIRST)[:-1] + STRAY_INTRODUCER[2:], 1,
         ["warning: Premature end of data"], (1, 1, 1, 1)),
    ]

    def test_each_file_against_pillow_imagemagick_and_gifsicle(self):
        with tempfile.TemporaryDirectory() as tmp:
            for name, data, frame_count, warnings, (pillow, magick, gifsicle, giflib) in self.CASES:
                with self.subTest(file=name):
                    path = f"{tmp}/hand.gif"
                    write(path, data)
                    frames, ours = decode(path, tempfile.mkdtemp(dir=tmp))
                    self.assertEqual(frame_count, len(frames))
                    self.assertEqual(warnings, ours)
                    if pillow:
                        with Image.open(path) as image:
                            self.assertEqual(pillow, image.n_frames)
                            for frame in frames:
                                image.seek(frame["index"])
                                self.assertEqual(image.convert("RGBA").tobytes(), frame["rgba"])
                    identify = run([MAGICK, path, "info:-"])
                    self.assertEqual(magick or 0, len(identify.stdout.splitlines()))
                    for frame in frames[:magick or 0]:
                        self.assertEqual(magick_rgba(path, frame["index"]), frame["rgba"])
                    info = run([GIFSICLE, "--info", path])
                    self.assertIn(f"{gifsicle} image" if gifsicle else "read error", info.stdout.decode() + info.stderr.decode())
                    text = run([GIFTEXT, path]).stdout.decode()
                    self.assertEqual(giflib, text.count("Image #"))
                    self.assertEqual(run([GIFTEXT, "-r", path]).stdout[:16], frames[0]["idx"])


class ComposedFrames(unittest.TestCase):
    """Frames as a viewer shows them (gifraw composite, the painter's buffered drawing)
    against ImageMagick's -coalesce flattened over the same canvas colour, for every
    disposal method, with and without transparent pixels."""

    BOXES = [(1, 1, 4, 3), (3, 2, 4, 3), (0, 0, 3, 2), (2, 0, 5, 5)]
    SEQUENCES = [[d] * 4 for d in range(4)] + [[1, 3, 2, 3], [3, 3, 2, 1], [2, 3, 3, 0], [0, 2, 1, 3]]
    # ImageMagick starts an opaque animation on the background colour (entry 0, red), a
    # transparent one on nothing, which flattens to the canvas colour.
    CANVAS = {False: (255, 0, 0), True: (40, 90, 160)}

    def animation(self, disposals, transparent):
        rng = random.Random(sum(disposals) * 2 + transparent)
        blocks = []
        for disposal, box in zip(disposals, self.BOXES):
            pixels = [rng.randrange(4) for _ in range(box[2] * box[3])]
            blocks.append(graphic_control(disposal, 2 if transparent else None))
            blocks.append(image_block(pixels, box))
        return hand_made_gif(*blocks, width=8, height=6)

    def test_every_disposal_matches_imagemagick_coalesce(self):
        with tempfile.TemporaryDirectory() as tmp:
            for disposals in self.SEQUENCES:
                for transparent in (False, True):
                    red, green, blue = self.CANVAS[transparent]
                    with self.subTest(disposals=disposals, transparent=transparent):
                        path = f"{tmp}/anim.gif"
                        write(path, self.animation(disposals, transparent))
                        out = tempfile.mkdtemp(dir=tmp)
                        result = run([GIFRAW, "composite", path, out, str(red), str(green), str(blue)])
                        self.assertEqual(0, result.returncode, result.stderr.decode())
                        theirs = run([MAGICK, path, "-coalesce", "-background", f"rgb({red},{green},{blue})",
                                      "-alpha", "remove", "-alpha", "off", "rgb:-"]).stdout
                        size = 8 * 6 * 3
                        self.assertEqual(4 * size, len(theirs))
                        for i in range(4):
                            self.assertEqual(theirs[i * size:(i + 1) * size], read(f"{out}/canvas-{i}.rgb"), f"frame {i}")


def coalesced(path, canvas):
    red, green, blue = canvas
    result = run([MAGICK, path, "-coalesce", "-background", f"rgb({red},{green},{blue})", "-alpha", "remove",
                  "-alpha", "off", "rgb:-"])
    assert result.returncode == 0, result.stderr.decode()
    return result.stdout


def joined(shown):
    """(picture, hundredths) pairs with consecutive equal pictures joined; a still picture
    has no time to keep."""
    timeline = []
    for picture, units in shown:
        if timeline and timeline[-1][0] == picture:
            timeline[-1][1] += units
        else:
            timeline.append([picture, units])
    if len(timeline) == 1:
        timeline[0][1] = 0
    return timeline


def magick_timeline(path, canvas=(40, 90, 160)):
    pictures = coalesced(path, canvas)
    delays = run([MAGICK.replace("convert", "identify"), "-format", "%T ", path]).stdout.split()
    size = len(pictures) // len(delays)
    return joined((pictures[i * size:(i + 1) * size], int(d)) for i, d in enumerate(delays))


def pillow_timeline(path, canvas=(40, 90, 160)):
    """Pillow's frames flattened over the canvas colour, as a viewer shows them."""
    shown = []
    with Image.open(path) as image:
        for i in range(image.n_frames):
            image.seek(i)
            picture = Image.new("RGBA", image.size, canvas + (255,))
            picture.alpha_composite(image.convert("RGBA"))
            shown.append((picture.convert("RGB").tobytes(), (image.info.get("duration") or 0) // 10))
    return joined(shown)


def our_timeline(path, tmp):
    out = tempfile.mkdtemp(dir=tmp)
    result = run([GIFRAW, "composite", path, out, "40", "90", "160"])
    assert result.returncode == 0, result.stderr.decode()
    units = [int(l.split()[2]) for l in result.stdout.decode().splitlines() if l.startswith("frame ")]
    return joined((read(f"{out}/canvas-{i}.rgb"), u) for i, u in enumerate(units))


def random_animation(rng):
    """A small animation of random frames over a random base picture: places, disposals,
    delays, transparency, frames without a graphic control extension, a loop."""
    width, height = rng.randrange(2, 9), rng.randrange(2, 9)
    colors = rng.choice((2, 4, 8, 16))
    base = [rng.randrange(colors) for _ in range(width * height)]
    blocks = [b"!\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"] if rng.random() < 0.5 else []
    for _ in range(rng.randrange(2, 7)):
        left, top = rng.randrange(width), rng.randrange(height)
        w, h = rng.randrange(1, width - left + 1), rng.randrange(1, height - top + 1)
        if rng.random() < 0.3:
            left, top, w, h = 0, 0, width, height
        pixels = [base[y * width + x] if rng.random() < 0.7 else rng.randrange(colors)
                  for y in range(top, top + h) for x in range(left, left + w)]
        if rng.random() < 0.85:
            transparent = rng.randrange(colors) if rng.random() < 0.3 else None
            blocks.append(graphic_control(rng.randrange(4), transparent, rng.choice((0, 1, 2, 3, 5, 20))))
        code_size = max(2, (colors - 1).bit_length())
        blocks.append(b"," + struct.pack("<HHHHB", left, top, w, h, 0) + clear_code_lzw(pixels, code_size))
    size_field = (colors - 1).bit_length() - 1
    screen = struct.pack("<6sHHBBB", b"GIF89a", width, height, 0x80 | size_field, 0, 0)
    table = bytes(rng.randrange(256) for _ in range(3 * colors))
    return screen + table + b"".join(blocks) + b";"


class OptimizedFiles(unittest.TestCase):
    """Optimised files show the same pictures for the same time in ImageMagick, Pillow
    and our compositor, and are not larger than the picture saved without optimising;
    gifsicle -O2's size is printed beside ours."""

    def check(self, path, tmp, report):
        out = f"{tmp}/optimized.gif"
        result = run([GIFRAW, "optimize", path, out])
        self.assertEqual(0, result.returncode, result.stderr.decode())
        self.assertEqual(magick_timeline(path), magick_timeline(out), "ImageMagick")
        self.assertEqual(pillow_timeline(path), pillow_timeline(out), "Pillow")
        self.assertEqual(our_timeline(path, tmp), our_timeline(out, tmp), "ours")
        plain = f"{tmp}/plain.gif"
        resaved = run([GIFRAW, "resave", path, plain])
        self.assertEqual(0, resaved.returncode, resaved.stderr.decode())
        self.assertLessEqual(os.path.getsize(out), os.path.getsize(plain))
        if report is not None:
            subprocess.run([GIFSICLE, "-O2", path, "-o", f"{tmp}/gifsicle.gif"], check=True)
            report.append(f"{os.path.basename(path)}: {os.path.getsize(path)} -> saved {os.path.getsize(plain)}, "
                          f"optimised {os.path.getsize(out)}, gifsicle -O2 {os.path.getsize(tmp + '/gifsicle.gif')} bytes")

    def test_files_of_other_tools_and_hand_made_ones(self):
        with tempfile.TemporaryDirectory() as tmp:
            corpus = Corpus(tempfile.mkdtemp(dir=tmp))
            source = corpus.path("animation")
            corpus.magick("optimize-plus", [source, "-layers", "OptimizePlus"])
            corpus.magick("scroll-128", ["-size", "96x64", "plasma:fractal", "-colors", "128", "-dither", "FloydSteinberg",
                                         "(", "+clone", "-roll", "+6+0", ")", "(", "+clone", "-roll", "+6+0", ")",
                                         "(", "+clone", "-roll", "+6+0", ")", "-delay", "8", "-loop", "0", "+map"])
            corpus.magick("gradient-64", ["-size", "80x60", "gradient:navy-orange", "(", "+clone", "-flop", ")",
                                          "(", "+clone", "-flip", ")", "-colors", "64", "-delay", "10", "+map"])
            corpus.gifsicle("gifsicle-O2", ["-O2", source])
            with Image.open(corpus.path("pil-animation")) as image:
                frames = []
                for i in range(image.n_frames):
                    image.seek(i)
                    frames.append(image.convert("RGB"))
            frames[0].save(corpus.path("pil-optimized"), save_all=True, append_images=frames[1:], duration=60,
                           optimize=True)
            files = [corpus.path(n) for n in ("animation", "optimized", "comment-loop", "pil-animation", "optimize-plus",
                                              "scroll-128", "gradient-64", "gifsicle-O2", "pil-optimized")]
            for i, disposals in enumerate(ComposedFrames.SEQUENCES):
                for transparent in (False, True):
                    path = f"{tmp}/hand-{i}-{transparent}.gif"
                    write(path, ComposedFrames().animation(disposals, transparent))
                    files.append(path)
            report = []
            for path in files:
                with self.subTest(file=os.path.basename(path)):
                    self.check(path, tmp, report)
            print("\n" + "\n".join(report), file=sys.stderr)

    def test_random_animations(self):
        """GIF_RANDOM_ANIMATIONS (default 40) seeded animations; several hundred outside CI."""
        rng = random.Random(31)
        with tempfile.TemporaryDirectory() as tmp:
            for n in range(int(os.environ.get("GIF_RANDOM_ANIMATIONS", "40"))):
                path = f"{tmp}/random-{n}.gif"
                write(path, random_animation(rng))
                with self.subTest(animation=n):
                    self.check(path, tmp, None)


def psnr(a, b):
    squares = ImageStat.Stat(ImageChops.difference(a, b).point(lambda v: v * v))
    return 10 * math.log10(255 * 255 / max(sum(squares.mean) / 3, 1e-9))


class QuantizeQuality(unittest.TestCase):
    """The octree palette is about as good as Pillow's fast octree on the same picture."""

    MARGIN_DB = 1.0

    def test_octree_palette_is_close_to_pillow(self):
        with tempfile.TemporaryDirectory() as tmp:
            for name, args in (("plasma", ["-size", "256x256", "plasma:fractal"]),
                               ("gradient", ["-size", "200x150", "gradient:orange-navy", "-swirl", "180"])):
                with self.subTest(picture=name):
                    source = f"{tmp}/{name}.bmp"
                    subprocess.run([MAGICK, *SEED, *args, "-type", "TrueColor", f"BMP3:{source}"], check=True)
                    result = run([GIFRAW, "reduce", source, f"{tmp}/out.bmp", "7", "0", "8"])
                    self.assertEqual(0, result.returncode, result.stderr.decode())
                    with Image.open(source) as original, Image.open(f"{tmp}/out.bmp") as reduced:
                        original = original.convert("RGB")
                        ours = psnr(original, reduced.convert("RGB"))
                        pillow = psnr(original, original.quantize(256, method=Image.Quantize.FASTOCTREE,
                                                                  dither=Image.Dither.NONE).convert("RGB"))
                    self.assertGreater(ours, pillow - self.MARGIN_DB, f"ours {ours:.2f} dB, Pillow {pillow:.2f} dB")


if __name__ == "__main__":
    GIFRAW = sys.argv.pop(1)
    unittest.main()
