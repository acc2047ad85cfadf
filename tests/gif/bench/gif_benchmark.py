#!/usr/bin/python3
"""Benchmarks the GIF codec beside Pillow and ImageMagick on the same files.
(ImageMagick's encode figure includes its decode: it has no encode-only command.)

usage: gif_benchmark.py BUILD_DIR   (the native build folder, e.g. build/native)

Makes a 200-frame 800 x 600 animation and a 12-megapixel true-colour picture, then
prints the throughput of decoding, encoding and colour quantizing, ours beside Pillow's
and ImageMagick's, with the ratios (above 1: ours is faster), decoding beside giflib's
DGifSlurp too, and the quantized pictures' PSNR beside Pillow's. Pillow's dithered figure
is its octree palette followed by Floyd-Steinberg to that palette (its quantize() with a
method ignores the dither argument)."""
import ctypes
import math
import os
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops, ImageStat

MAGICK = next(p for p in ("/usr/bin/convert-im6.q16", "/usr/bin/convert.im6", "/usr/bin/magick") if os.path.exists(p))


def best_of_three(work):
    best = float("inf")
    for _ in range(3):
        start = time.perf_counter()
        work()
        best = min(best, time.perf_counter() - start)
    return best


def make_files(folder):
    base = Image.effect_mandelbrot((800, 600), (-2.2, -1.2, 1.0, 1.2), 120).convert("RGB")
    base = Image.merge("RGB", (base.getchannel(0), ImageChops.invert(base.getchannel(1)), base.getchannel(2).rotate(90, expand=False)))
    base = base.quantize(256, method=Image.Quantize.MEDIANCUT)
    frames = [ImageChops.offset(base, i * 4, i * 3) for i in range(200)]
    animation = os.path.join(folder, "animation.gif")
    frames[0].save(animation, save_all=True, append_images=frames[1:], duration=40, loop=0, optimize=False)
    picture = os.path.join(folder, "picture.bmp")
    Image.effect_mandelbrot((1000, 750), (-2.2, -1.2, 1.0, 1.2), 200).convert("RGB").resize((4000, 3000)).save(picture)
    # Give the true-colour picture some colour beyond one channel.
    with Image.open(picture) as p:
        r, g, b = p.split()
        Image.merge("RGB", (r, ImageChops.invert(g), b.transpose(Image.Transpose.FLIP_LEFT_RIGHT))).save(picture)
    return animation, picture


def pillow_decode(path):
    with Image.open(path) as image:
        for i in range(image.n_frames):
            image.seek(i)
            image.load()


def giflib_decode(path):
    """Every frame decoded by giflib's DGifSlurp."""
    giflib = ctypes.CDLL("libgif.so.7")
    giflib.DGifOpenFileName.restype = ctypes.c_void_p
    giflib.DGifOpenFileName.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
    giflib.DGifSlurp.argtypes = [ctypes.c_void_p]
    giflib.DGifCloseFile.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)]
    error = ctypes.c_int()
    gif = giflib.DGifOpenFileName(path.encode(), ctypes.byref(error))
    assert gif and giflib.DGifSlurp(gif) == 1, "giflib could not read " + path
    giflib.DGifCloseFile(gif, ctypes.byref(error))


def psnr(a, b):
    squares = ImageStat.Stat(ImageChops.difference(a, b).point(lambda v: v * v))
    return 10 * math.log10(255 * 255 / max(sum(squares.mean) / 3, 1e-9))


def pillow_quantize_dither(photo):
    palette = photo.quantize(256, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE)
    return photo.quantize(palette=palette, dither=Image.Dither.FLOYDSTEINBERG)


def main():
    build = sys.argv[1]
    bench = os.path.join(build, "tests/gif/bench/GIFBenchmark")
    with tempfile.TemporaryDirectory() as tmp:
        animation, picture = make_files(tmp)
        ours = {}
        for line in subprocess.run([bench, animation, picture, tmp], check=True, capture_output=True,
                                   text=True).stdout.splitlines():
            name, seconds, units = line.split()
            ours[name] = (float(seconds), int(units))
        with Image.open(picture) as p:
            photo = p.convert("RGB")
        frames = []
        with Image.open(animation) as a:
            for i in range(a.n_frames):
                a.seek(i)
                frames.append(a.copy())
        encoded = os.path.join(tmp, "pillow.gif")
        peers = {
            "decode": (best_of_three(lambda: pillow_decode(animation)),
                       best_of_three(lambda: subprocess.run([MAGICK, animation, "null:"], check=True))),
            "encode-lzw": (best_of_three(lambda: frames[0].save(encoded, save_all=True, append_images=frames[1:],
                                                                optimize=False, duration=40, loop=0)),
                           best_of_three(lambda: subprocess.run([MAGICK, animation, os.path.join(tmp, "im.gif")], check=True))),
            "quantize": (best_of_three(lambda: photo.quantize(256, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE)),
                         best_of_three(lambda: subprocess.run([MAGICK, picture, "+dither", "-colors", "256", "null:"], check=True))),
            "quantize-dither": (best_of_three(lambda: pillow_quantize_dither(photo)),
                                best_of_three(lambda: subprocess.run([MAGICK, picture, "-dither", "FloydSteinberg", "-colors",
                                                                      "256", "null:"], check=True))),
        }
        print(f"animation: {os.path.getsize(animation)} bytes, 200 frames of 800 x 600; picture: 4000 x 3000 true colour")
        print(f"{'operation':<16}{'ours Mpx/s':>12}{'Pillow Mpx/s':>14}{'IM Mpx/s':>10}{'ours/Pillow':>13}{'ours/IM':>9}")
        for name, (seconds, units) in ours.items():
            mpx = units / seconds / 1e6
            row = f"{name:<16}{mpx:>12.1f}"
            if name in peers:
                pillow, magick = (units / s / 1e6 for s in peers[name])
                row += f"{pillow:>14.1f}{magick:>10.1f}{mpx / pillow:>13.2f}{mpx / magick:>9.2f}"
            print(row)
        giflib = ours["decode"][1] / best_of_three(lambda: giflib_decode(animation)) / 1e6
        print(f"decode beside giflib: ours {ours['decode'][1] / ours['decode'][0] / 1e6:.1f} Mpx/s, giflib {giflib:.1f} Mpx/s, "
              f"ours/giflib {ours['decode'][1] / ours['decode'][0] / 1e6 / giflib:.2f}")
        pillow_results = {"quantize": photo.quantize(256, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE),
                          "quantize-dither": pillow_quantize_dither(photo)}
        for name, theirs in pillow_results.items():
            with Image.open(os.path.join(tmp, name + ".bmp")) as reduced:
                print(f"PSNR {name}: ours {psnr(photo, reduced.convert('RGB')):.2f} dB, "
                      f"Pillow {psnr(photo, theirs.convert('RGB')):.2f} dB")


if __name__ == "__main__":
    main()
