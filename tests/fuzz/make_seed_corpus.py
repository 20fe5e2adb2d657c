#!/usr/bin/env python3
"""Writes the seed corpora of fuzz_segment and fuzz_sample_set into corpus/<target>/.

The loader corpora are the loader's test fixtures (tests/picture_io, write_picture_fixtures)
plus the files of the robustness table; they are committed as they are.

fuzz_segment reads its input through libFuzzer's FuzzedDataProvider: the integers from the
end of the input backwards, the pixel bytes from the front. segment_seed() lays out one run
that way.
"""
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def segment_seed(routine, distinct, given, clusters, exponent, iterations, min_distance,
                 suppress, distance, defuzz, init, width, height, centres=(), rng=None):
    values = []  # (value, low, high) in consumption order

    def put(value, low, high):
        values.append((value, low, high))

    def enum(value, count):
        if value == -1:
            put(0, 0, 7)
        elif value == count:
            put(1, 0, 7)
        elif 0 <= value < count:
            put(3, 0, 7)
            put(value, 0, count - 1)
        else:
            put(2, 0, 7)
            put(value, -2**31, 2**31 - 1)

    put(routine, 0, 2)
    put(int(distinct), 0, 255)
    if routine != 2:
        put(int(given), 0, 255)
    put(clusters, 0, 255)
    put(exponent, 0, 255)
    put(iterations, -2**31, 2**31 - 1)
    put(min_distance, -2**31, 2**31 - 1)
    put(suppress, -2**15, 2**15 - 1)
    enum(distance, 3)
    enum(defuzz, 3)
    enum(init, 5)
    put(width, 0, 16)
    put(height, 0, 16)
    if given:
        for centre in centres:
            for channel in centre:
                if 0 <= channel <= 255:
                    put(2, 0, 3)
                    put(channel, 0, 255)
                else:
                    put(1, 0, 3)
                    put(channel, -2**31, 2**31 - 1)
    tail = bytearray()
    for value, low, high in values:
        span = high - low
        offset = value - low
        assert 0 <= offset <= span
        width_bits = 0
        while width_bits < 64 and (span >> width_bits) > 0:
            width_bits += 8
        # The provider takes bytes from the end, the first one taken becoming the most
        # significant, and the first value consumed lies at the very end.
        tail[0:0] = offset.to_bytes(width_bits // 8, "little")
    rng = rng or random.Random(width * 31 + height)
    pixels = bytes(rng.randrange(256) for _ in range(width * height * 4))
    return pixels + bytes(tail)


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    i32max, i32min = 2**31 - 1, -2**31
    seeds = {
        # routine, distinct, given, c, m, iterations, min-distance, suppress, distance, defuzz,
        # init, width, height, centres
        "fcm-defaults": (0, False, False, 2, 2, 20, 3, 0, 0, 0, 0, 8, 8),
        "fcm-colours-cityblock-half": (0, True, False, 5, 3, 30, 1, 0, 1, 1, 1, 16, 16),
        "fcm-chessboard-weighted-meanstd": (0, False, False, 7, 5, 10, 0, 0, 2, 2, 2, 9, 7),
        "fcm-thumbnail-hcm": (0, False, False, 3, 2, 5, 3, 0, 0, 0, 3, 16, 12),
        "fcm-full-hcm-c255": (0, True, False, 255, 2, 3, 3, 0, 0, 0, 4, 16, 16),
        "fcm-m0": (0, False, False, 4, 0, 2, 3, 0, 0, 0, 0, 6, 6),
        "fcm-m1": (0, False, False, 4, 1, 8, 3, 0, 1, 2, 1, 6, 6),
        "fcm-m255": (0, True, False, 3, 255, 8, 1, 0, 2, 1, 0, 5, 9),
        "fcm-iterations-min": (0, False, False, 3, 2, i32min, i32max, 0, 0, 0, 0, 4, 4),
        "fcm-iterations-max": (0, False, False, 3, 2, i32max, i32max, 0, 0, 0, 2, 4, 4),
        "fcm-wrapping-product": (0, False, False, 255, 2, 6, 2**24 + 1, 0, 0, 0, 0, 4, 4),
        "fcm-bad-distance": (0, False, False, 3, 2, 5, 3, 0, 3, 0, 0, 4, 4),
        "fcm-bad-defuzz": (0, False, False, 3, 2, 5, 3, 0, 0, -1, 0, 4, 4),
        "fcm-bad-init": (0, False, False, 3, 2, 5, 3, 0, 0, 0, i32min, 4, 4),
        "fcm-zero-clusters": (0, False, False, 0, 2, 5, 3, 0, 0, 0, 0, 4, 4),
        "fcm-empty-picture": (0, False, False, 2, 2, 5, 3, 0, 0, 0, 0, 0, 7),
        "hcm-defaults": (1, False, False, 2, 0, 20, 3, 0, 0, 0, 0, 8, 8),
        "hcm-painting-suppressed": (2, False, False, 4, 0, 10, 3, -1, 0, 0, 0, 10, 3),
        "hcm-c255": (2, False, False, 255, 0, 4, 0, 0, 0, 0, 0, 16, 16),
        "hcm-negative-distance": (1, False, False, 6, 0, 12, i32min, 0, 0, 0, 0, 7, 5),
    }
    for name, args in seeds.items():
        write("fuzz_segment", name, segment_seed(*args))
    centred = {
        "fcm-centres-outside": (0, False, True, 3, 2, 6, 3, 0, 1, 0, 0, 6, 6,
                                [(-300, 128, 600), (1 << 20, -(1 << 20), 0), (0, 0, 0)]),
        "fcm-centres-far-outside": (0, False, True, 2, 2, 6, 3, 0, 0, 0, 0, 6, 6,
                                    [(i32min, 0, 0), (i32max, 1, 2)]),
        "hcm-centres-outside": (1, False, True, 2, 0, 6, 3, 0, 0, 0, 0, 6, 6,
                                [(256, 0, 0), (0, -1, 0)]),
        "hcm-centres": (1, False, True, 3, 0, 6, 3, 0, 0, 0, 0, 6, 6,
                        [(0, 0, 0), (128, 128, 128), (255, 255, 255)]),
    }
    for name, args in centred.items():
        write("fuzz_segment", name, segment_seed(*args))

    rng = random.Random(2026)
    # fuzz_sample_set: width byte, bound byte, B G R x per pixel.
    def sample_seed(width, bound, pixels):
        return bytes([width - 1, bound]) + b"".join(bytes(p) for p in pixels)

    write("fuzz_sample_set", "one-colour", sample_seed(4, 1, [(9, 8, 7, 0)] * 16))
    write("fuzz_sample_set", "red-green-checker",
          sample_seed(2, 2, [(0, 0, 255, 0), (0, 255, 0, 0), (0, 255, 0, 0), (0, 0, 255, 0)]))
    write("fuzz_sample_set", "green-only-differs",
          sample_seed(3, 255, [(5, g, 6, g) for g in range(0, 256, 8)]))
    write("fuzz_sample_set", "random-few",
          sample_seed(16, 40, [(rng.randrange(4) * 80, rng.randrange(3) * 100, 7,
                                rng.randrange(256)) for _ in range(256)]))
    write("fuzz_sample_set", "all-distinct-3000",
          sample_seed(64, 255, [(k & 255, (k >> 8) & 255, (k * 7) & 255, k & 15)
                                for k in range(3008)]))


if __name__ == "__main__":
    sys.exit(main())
