#!/usr/bin/python3
"""Benchmarks the GIF codec beside its peers, the same work on the same inputs.

usage: gif_benchmark.py BUILD_DIR [SCREENSHOT.png ...] [--rounds N]
  BUILD_DIR is the native build folder (build/native). Screenshots are true-colour PNG
  files of real program windows; take_screenshots.sh makes some under Xvfb and Wine.

Inputs: photographs (ImageMagick plasma and gradients of 1 to 4 Mpx) and the screenshots.
Each is used as a true-colour BMP (for quantizing) and, dithered to 256 colours by
ImageMagick, as a one-frame GIF (for decoding and encoding).

Operations, ours beside the peer:
  decode            GIF from memory to frames; peer giflib's DGifSlurp from memory (GiflibSlurp)
  encode            the GIF's palette frame with LZW to memory; peer Pillow saving the same
                    palette-mode ("P") frame as a GIF to memory
  quantize          256 colours by octree, nearest colour; peer Pillow's FASTOCTREE quantize
  quantize-dither   the same with Floyd-Steinberg; peer Pillow's FASTOCTREE palette, then
                    quantize to it with Floyd-Steinberg (its quantize() with a method
                    ignores the dither argument)
Every measurement is one run of the operation inside a long-lived process (ours:
GIFBenchmark; giflib: GiflibSlurp; Pillow: this one), with ours and the peer interleaved
round after round; each prints the median over the rounds and the ratio peer/ours (above 1:
ours is faster). Our encoded GIF is checked to decode to the same indexes by Pillow and
giflib, and the quantized pictures' PSNR is printed beside Pillow's."""
import io
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops, ImageStat

MAGICK = next(p for p in ("/usr/bin/convert-im6.q16", "/usr/bin/convert.im6", "/usr/bin/magick") if os.path.exists(p))

# name, ImageMagick arguments making the true-colour photograph
PHOTOS = [
    ("plasma-1mpx", ["-seed", "3", "-size", "1000x1000", "plasma:fractal"]),
    ("plasma-4mpx", ["-seed", "5", "-size", "2400x1600", "plasma:tomato-steelblue"]),
    ("gradients-2mpx", ["-seed", "7", "-size", "1600x1250", "gradient:#ff2010-#1030ff",
                        "(", "-size", "1600x1250", "radial-gradient:#20ff80-#400040", ")",
                        "-compose", "blend", "-define", "compose:args=50", "-composite",
                        "-attenuate", "0.4", "+noise", "Gaussian"]),
    ("gradients-1mpx", ["-seed", "9", "-size", "1250x800", "gradient:#ffe000-#000060",
                        "(", "-size", "800x1250", "gradient:#00c0ff-#ff0040", "-rotate", "90", ")",
                        "-compose", "multiply", "-composite", "-attenuate", "0.2", "+noise", "Uniform"]),
]


class Server:
    """A long-lived process that answers one request line with one line of seconds."""

    def __init__(self, command):
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def seconds(self, request):
        self.process.stdin.write(request + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline()
        if not answer:
            raise RuntimeError(f"{self.process.args[0]} stopped at: {request}")
        return float(answer)

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def timed(work):
    start = time.perf_counter()
    work()
    return time.perf_counter() - start


def make_inputs(folder, screenshots):
    """(name, true-colour BMP, 256-colour GIF) for every photograph and screenshot."""
    inputs = []
    sources = []
    for name, arguments in PHOTOS:
        png = os.path.join(folder, name + ".png")
        # One thread: ImageMagick's noise is then the same every run.
        subprocess.run([MAGICK, "-limit", "thread", "1", *arguments, "-depth", "8", png], check=True)
        sources.append((name, png))
    sources += [(os.path.splitext(os.path.basename(s))[0], s) for s in screenshots]
    for name, png in sources:
        bmp, gif = os.path.join(folder, name + ".bmp"), os.path.join(folder, name + ".gif")
        with Image.open(png) as image:
            image.convert("RGB").save(bmp)
        subprocess.run([MAGICK, png, "-dither", "FloydSteinberg", "-colors", "256", gif], check=True)
        inputs.append((name, bmp, gif))
    return inputs


def distinct_colors(bmp):
    with Image.open(bmp) as image:
        return len(image.getcolors(1 << 25))


def psnr(a, b):
    squares = ImageStat.Stat(ImageChops.difference(a, b).point(lambda v: v * v))
    return 10 * math.log10(255 * 255 / max(sum(squares.mean) / 3, 1e-9))


def pillow_quantize(photo):
    return photo.quantize(256, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE)


def pillow_quantize_dither(photo):
    return photo.quantize(palette=pillow_quantize(photo), dither=Image.Dither.FLOYDSTEINBERG)


def pillow_save(frame):
    frame.save(io.BytesIO(), "GIF", optimize=False)


def check_encoded(name, source_gif, ours_gif):
    with Image.open(source_gif) as source, Image.open(ours_gif) as ours:
        if source.tobytes() != ours.tobytes():
            raise SystemExit(f"{name}: our encoded GIF decodes to other indexes in Pillow")
    if subprocess.run(["gifbuild", "-d", ours_gif], capture_output=True).returncode != 0:
        raise SystemExit(f"{name}: giflib refuses our encoded GIF")


def main():
    arguments = sys.argv[1:]
    rounds = 9
    if "--rounds" in arguments:
        at = arguments.index("--rounds")
        rounds = int(arguments[at + 1])
        del arguments[at:at + 2]
    build, screenshots = arguments[0], arguments[1:]
    ours = Server([os.path.join(build, "tests/gif/bench/GIFBenchmark")])
    giflib = Server([os.path.join(build, "tests/gif/bench/GiflibSlurp")])
    with tempfile.TemporaryDirectory() as tmp:
        inputs = make_inputs(tmp, screenshots)
        print(f"{rounds} interleaved rounds, medians; ratio = peer time / our time (above 1: ours is faster)")
        print(f"{'input':<22}{'Mpx':>5}{'colours':>9}  {'operation':<16}{'ours ms':>9}{'peer ms':>9}{'ratio':>7}  peer")
        for name, bmp, gif in inputs:
            with Image.open(bmp) as image:
                photo = image.convert("RGB")
            with Image.open(gif) as image:
                frame = image.copy()
            assert frame.mode == "P"
            out = {op: os.path.join(tmp, f"{name}.{op}.{'gif' if op == 'encode' else 'bmp'}")
                   for op in ("encode", "quantize", "quantize-dither")}
            work = [
                ("decode", "giflib DGifSlurp", lambda: ours.seconds(f"decode {gif}"), lambda: giflib.seconds(gif)),
                ("encode", "Pillow P save", lambda: ours.seconds(f"encode {gif} {out['encode']}"),
                 lambda: timed(lambda: pillow_save(frame))),
                ("quantize", "Pillow FASTOCTREE", lambda: ours.seconds(f"quantize {bmp} {out['quantize']}"),
                 lambda: timed(lambda: pillow_quantize(photo))),
                ("quantize-dither", "Pillow octree+FS",
                 lambda: ours.seconds(f"quantize-dither {bmp} {out['quantize-dither']}"),
                 lambda: timed(lambda: pillow_quantize_dither(photo))),
            ]
            colours = distinct_colors(bmp)
            for operation, peer_name, our_run, peer_run in work:
                our_run(), peer_run()  # warm: inputs loaded, caches filled
                mine, theirs = [], []
                for _ in range(rounds):
                    mine.append(our_run())
                    theirs.append(peer_run())
                m, t = statistics.median(mine), statistics.median(theirs)
                print(f"{name:<22}{photo.width * photo.height / 1e6:>5.1f}{colours:>9}  {operation:<16}"
                      f"{m * 1e3:>9.1f}{t * 1e3:>9.1f}{t / m:>7.2f}  {peer_name}", flush=True)
            check_encoded(name, gif, out["encode"])
            for operation, theirs in (("quantize", pillow_quantize(photo)), ("quantize-dither", pillow_quantize_dither(photo))):
                with Image.open(out[operation]) as reduced:
                    print(f"{'':<38}PSNR {operation}: ours {psnr(photo, reduced.convert('RGB')):.2f} dB, "
                          f"Pillow {psnr(photo, theirs.convert('RGB')):.2f} dB")
    ours.close()
    giflib.close()


if __name__ == "__main__":
    main()
