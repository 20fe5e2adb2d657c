// How long a TIFF takes to be refused: by the header check that runs before any decoding, and
// by Qt's TIFF reader (libtiff) on its own, on the same damaged files; and what the check and
// the loader cost on a whole picture that loads.
//
//   build/bench/picture_check_bench --benchmark_min_time=0.5

#include "library_messages.h"
#include "picture_header_check.h"
#include "picture_loader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace {

void Put16(QByteArray& out, std::uint32_t v) {
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(QByteArray& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

QByteArray Deflated(const QByteArray& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(data.constData()), static_cast<uLong>(data.size()), 6);
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

// A little-endian TIFF of `width` x `height` pixels of `samples` x `bits` bits, Deflate strips of
// 64 rows of a gradient, laid out as libtiff's own writer does for a file streamed out: header,
// directory at offset 8 with its arrays, then the strips. A download cut short loses the last
// strips, not the directory.
constexpr std::uint32_t kDirectory = 8;
constexpr std::uint32_t kEntries = 9;

QByteArray GradientTiff(std::uint32_t width, std::uint32_t height, std::uint32_t samples,
                        std::uint32_t bits) {
    constexpr std::uint32_t kRows = 64;
    const std::uint32_t rowBytes = width * samples * bits / 8;
    std::vector<QByteArray> strips;
    for (std::uint32_t y = 0; y < height; y += kRows) {
        QByteArray strip;
        for (std::uint32_t r = y; r < std::min(height, y + kRows); ++r) {
            for (std::uint32_t i = 0; i < rowBytes; ++i) {
                strip.append(static_cast<char>((i / samples + r) & 0xFF));
            }
        }
        strips.push_back(Deflated(strip));
    }
    const auto count = static_cast<std::uint32_t>(strips.size());
    const std::uint32_t arrays = kDirectory + 2 + 12 * kEntries + 4;
    const std::uint32_t bitsAt = arrays + 8 * count;
    std::uint32_t at = bitsAt + 2 * samples;
    std::vector<std::uint32_t> offsets;
    for (const QByteArray& strip : strips) {
        offsets.push_back(at);
        at += static_cast<std::uint32_t>(strip.size());
    }
    // tag, type, count, value (inline) or offset
    const std::vector<std::array<std::uint32_t, 4>> entries = {
        {256, 4, 1, width},
        {257, 4, 1, height},
        {258, 3, samples, samples == 1 ? bits : bitsAt},
        {259, 3, 1, 8},
        {262, 3, 1, samples == 1 ? 1u : 2u},
        {273, 4, count, count == 1 ? offsets[0] : arrays},
        {277, 3, 1, samples},
        {278, 4, 1, kRows},
        {279, 4, count,
         count == 1 ? static_cast<std::uint32_t>(strips[0].size()) : arrays + 4 * count},
    };
    QByteArray out("II\x2A\0", 4);
    Put32(out, kDirectory);
    Put16(out, kEntries);
    for (const auto& [tag, type, n, value] : entries) {
        Put16(out, tag);
        Put16(out, type);
        Put32(out, n);
        if (type == 3 && n == 1) {
            Put16(out, value);
            Put16(out, 0);
        } else {
            Put32(out, value);
        }
    }
    Put32(out, 0); // no further directory
    for (const std::uint32_t offset : offsets) {
        Put32(out, offset);
    }
    for (const QByteArray& strip : strips) {
        Put32(out, static_cast<std::uint32_t>(strip.size()));
    }
    for (std::uint32_t s = 0; s < samples; ++s) {
        Put16(out, bits);
    }
    for (const QByteArray& strip : strips) {
        out.append(strip);
    }
    return out;
}

void SetLe32(QByteArray& b, std::uint32_t pos, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[pos + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

// The value field of entry `i` of the directory.
constexpr std::uint32_t Value(std::uint32_t i) { return kDirectory + 2 + 12 * i + 8; }
constexpr std::uint32_t kLink = kDirectory + 2 + 12 * kEntries;

// The files, by name, built once.
const std::map<std::string, QByteArray>& Cases() {
    static const std::map<std::string, QByteArray> cases = [] {
        std::map<std::string, QByteArray> c;
        const QByteArray grey = GradientTiff(8192, 8192, 1, 8);
        c["whole_8192x8192_grey"] = grey;
        c["download_cut_4KiB_short_8192x8192_grey"] = grey.chopped(4096);
        const QByteArray small = GradientTiff(64, 64, 3, 16);
        // 8192 x 8192 16-bit RGB (512 MiB as Qt holds it) in a few kilobytes: one strip of
        // every row, far past the end.
        QByteArray claim = small;
        SetLe32(claim, Value(0), 8192);
        SetLe32(claim, Value(1), 8192);
        SetLe32(claim, Value(7), 8192);
        c["claim_8192x8192_rgb16_in_a_small_file"] = claim;
        QByteArray huge = small;
        SetLe32(huge, Value(0), 100000);
        SetLe32(huge, Value(1), 100000);
        c["claim_100000x100000"] = huge;
        // The directory chain looping back to the first directory.
        QByteArray loop = small;
        SetLe32(loop, kLink, kDirectory);
        c["directory_chain_loop"] = loop;
        // 100000 further empty directories.
        QByteArray pages = small;
        std::uint32_t link = kLink;
        for (int i = 0; i < 100000; ++i) {
            const auto at = static_cast<std::uint32_t>(pages.size());
            SetLe32(pages, link, at);
            pages.append(QByteArray(6, '\0'));
            link = at + 2;
        }
        c["chain_of_100001_directories"] = pages;
        return c;
    }();
    return cases;
}

void CheckOnly(benchmark::State& state, const std::string& name) {
    const QByteArray& bytes = Cases().at(name);
    const std::span data(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         static_cast<std::size_t>(bytes.size()));
    bool refused = false;
    for (auto _ : state) {
        const PictureHeaderCheck check = CheckPictureData(data);
        refused = !check.header;
        benchmark::DoNotOptimize(check);
    }
    state.counters["refused"] = refused;
}

void QtReaderOnly(benchmark::State& state, const std::string& name) {
    const QByteArray& bytes = Cases().at(name);
    const LibraryMessageCapture messages; // libtiff's lines, which it would print
    bool refused = false;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "tiff");
        reader.setAutoTransform(false);
        reader.setAllocationLimit(2048);
        QImage image;
        refused = !reader.read(&image);
        benchmark::DoNotOptimize(image);
    }
    state.counters["refused"] = refused;
}

void Loader(benchmark::State& state, const std::string& name) {
    const QByteArray& bytes = Cases().at(name);
    bool refused = false;
    for (auto _ : state) {
        const PictureLoadResult result = LoadPictureData(bytes);
        refused = !result.picture;
        benchmark::DoNotOptimize(result);
    }
    state.counters["refused"] = refused;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv); // finds the TIFF plug-in
    for (const auto& [name, bytes] : Cases()) {
        benchmark::RegisterBenchmark(("Check/" + name).c_str(), CheckOnly, name)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("QtTiffReader/" + name).c_str(), QtReaderOnly, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("LoadPictureData/" + name).c_str(), Loader, name)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
