// Inputs an attacker would try against the command-line tool: devices, FIFOs with and without a
// writer, sockets and pipes as the picture; a JPEG of thousands of scans; decoder warnings and
// errors (libjpeg's, libpng's, libtiff's) and control characters that would break the one line
// of standard error; pictures claiming the largest size in a few bytes, under a memory limit; a
// thread count far beyond the cores under a memory limit; option mistakes that must be found
// before any file is read.
// Each case checks the exit status and the whole of standard error; a case that would hang fails
// at its time limit instead of stalling the suite.

#include "cli_run.h"
#include "in_child.h"
#include "picture_fixtures.h"
#include "picture_loader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#if defined(__has_feature)
#define CLUSTROVA_HAS_FEATURE(name) __has_feature(name)
#else
#define CLUSTROVA_HAS_FEATURE(name) 0
#endif

namespace {

constexpr int kPatienceMs = 30000; // far beyond any case here; only a hang reaches it

const QString kCli = CliPath();
constexpr CliRunner RunCli(kPatienceMs);

// The JSON report without its time, which differs from run to run.
QByteArray Result(const QByteArray& json) {
    return QString::fromUtf8(json)
        .remove(QRegularExpression(QStringLiteral(",\"elapsed_ms\":\\d+")))
        .toUtf8();
}

// 40 x 30 pixels of many colours.
PixelBuffer TestPixels() {
    return MakePixels(40, 30, [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 8),
                   static_cast<std::uint8_t>(x * y)};
    });
}

QByteArray FixtureBytes(const std::string& name) {
    for (const PictureFixture& fixture : AllPictureFixtures()) {
        if (fixture.name == name) {
            return fixture.bytes;
        }
    }
    return {};
}

// The baseline JPEG with its picture data cut to a third: the decoder warns "premature end of
// data segment" and still gives a picture.
QByteArray JpegCutShort(const QByteArray& jpeg) {
    const qsizetype scan = jpeg.indexOf("\xFF\xDA");
    const qsizetype data = scan + 2 +
                           ((static_cast<std::uint8_t>(jpeg[scan + 2]) << 8) |
                            static_cast<std::uint8_t>(jpeg[scan + 3]));
    return jpeg.left(data + (jpeg.size() - data) / 3) + QByteArray("\xFF\xD9");
}

// The baseline JPEG claiming 53-bit samples: its structure holds, the decoder refuses it.
QByteArray JpegOfOddPrecision(const QByteArray& jpeg) {
    QByteArray bytes = jpeg;
    bytes[bytes.indexOf("\xFF\xC0") + 4] = 53;
    return bytes;
}

// A FIFO holding `bytes` whose writer has already gone: the test keeps a reader open so that the
// data stays in the pipe until the tool reads it.
struct FilledFifo {
    int keeper = -1;
    FilledFifo(const QString& path, const QByteArray& bytes) {
        const QByteArray name = QFile::encodeName(path);
        keeper = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const int writer = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
        if (writer >= 0) {
            if (::write(writer, bytes.constData(), static_cast<size_t>(bytes.size())) !=
                bytes.size()) {
                ::close(keeper);
                keeper = -1;
            }
            ::close(writer);
        }
    }
    ~FilledFifo() {
        if (keeper >= 0) {
            ::close(keeper);
        }
    }
};

// Whether the tool with `arguments` ends with status 0 when its address space is limited to
// `bytes`.
bool RunsWithin(const QStringList& arguments, const QString& folder, rlim_t bytes) {
    const Outcome outcome = RunCli(arguments, folder, [bytes](QProcess& process) {
        process.setChildProcessModifier([bytes] {
            const rlimit limit{bytes, bytes};
            ::setrlimit(RLIMIT_AS, &limit);
        });
    });
    return outcome.exitCode == 0;
}

} // namespace

class HostileInputsTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void oneLineOnStandardError_data();
    void oneLineOnStandardError();
    void fifoThatDeliversIsRead();
    void fifoWhoseWriterIsLateIsRead();
    void standardInputAndPipes_data();
    void standardInputAndPipes();
    void devicesOnAPrivateFileSystem();
    void manyThreadsNeedNoMoreMemory();
    void largestClaimsAreRefusedBeforeTheirMemory();

  private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString path(const QString& name) const { return m_folder->filePath(name); }
    QByteArray m_bmp;
};

void HostileInputsTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_bmp = Bmp24(TestPixels());
    const QByteArray baseline = FixtureBytes("jpeg-baseline");
    const QByteArray progressive = FixtureBytes("jpeg-progressive");
    QVERIFY(!baseline.isEmpty() && !progressive.isEmpty());
    WriteFile(path("in.bmp"), m_bmp);
    WriteFile(path("cut-short.jpg"), JpegCutShort(baseline));
    WriteFile(path("precision.jpg"), JpegOfOddPrecision(baseline));
    WriteFile(path("scans-257.jpg"), JpegWithScans(progressive, 257));
    WriteFile(path("scans-10000.jpg"), JpegWithScans(progressive, 10000));
    // What libpng and libtiff would print on standard error themselves: the damage behind a
    // wrong CRC and image data that ends early; codes garbled inside LZW data; tags libtiff does
    // not know, and a damaged text chunk, which only make them warn.
    const PngPicture rgb = PngPattern(11, 7, 8, 2);
    QByteArray png = PngFile(rgb);
    const qsizetype idat = png.indexOf("IDAT");
    png[idat + 10] = static_cast<char>(png[idat + 10] ^ 0x20);
    WriteFile(path("crc.png"), png);
    WriteFile(path("short.png"), PngFileOfStream(rgb, ZlibStream(PngRows(rgb).left(5 * 34))));
    QByteArray text = PngChunk("tEXt", QByteArray("Comment\0damaged", 15));
    text[text.size() - 1] = static_cast<char>(text[text.size() - 1] ^ 0x55);
    WriteFile(path("damaged-text.png"), PngFile(rgb, text));
    TiffPicture lzw = TiffPattern(11, 7, 2, 8, 3);
    lzw.compression = 5;
    QByteArray garbled = TiffFile(lzw);
    garbled.replace(8, 8, QByteArray(8, '\xFF')); // the strip's first codes
    WriteFile(path("garbled.tif"), garbled);
    TiffPicture tagged = TiffPattern(11, 7, 2, 8, 3);
    tagged.extraTags = {{65000, {1}}, {65001, {2, 3}}};
    WriteFile(path("unknown-tags.tif"), TiffFile(tagged));
    // A PackBits run of 8 bytes in a row of 4: libtiff warns that it discards the rest, and
    // reads on (the reader sees none of a file's own tags, so this is a warning it can give).
    QByteArray overrun = TiffFile(TiffPattern(4, 2, 1, 8, 1));
    overrun.replace(8, 7, QByteArray("\xF9\x55\x03\x01\x02\x03\x04", 7));
    overrun = TiffWithValue(TiffWithValue(overrun, 259, 32773), 279, 7);
    WriteFile(path("packbits-overrun.tif"), overrun);
    const QByteArray webp = WebpFile(ImageFromPixels(TestPixels()), 100);
    WriteFile(path("cut.webp"), webp.left(webp.size() - 9));

    QVERIFY(::mkfifo(QFile::encodeName(path("fifo.bmp")).constData(), 0600) == 0);
}

void HostileInputsTest::oneLineOnStandardError_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err"); // the whole of standard error

    const QStringList run{"--seed", "1", "--json"};
    auto row = [&](const char* name, const QStringList& arguments, int exitCode,
                   const QByteArray& err) {
        QTest::newRow(name) << (arguments + run) << exitCode << err;
    };
    // Devices are refused before they are read: /dev/zero used to be read to 512 MiB.
    row("/dev/zero", {"/dev/zero"}, 1,
        "error: /dev/zero: is a character device, not a picture file\n");
    row("/dev/urandom", {"/dev/urandom"}, 1,
        "error: /dev/urandom: is a character device, not a picture file\n");
    row("/dev/null", {"/dev/null"}, 1,
        "error: /dev/null: is a character device, not a picture file\n");
    // A FIFO nobody writes to used to hold the open forever.
    row("FIFO without a writer", {"fifo.bmp"}, 1, "error: fifo.bmp: the file is empty\n");
    // Many scans: each makes the decoder pass over the whole picture again.
    row("JPEG of 257 scans", {"scans-257.jpg"}, 1,
        "error: scans-257.jpg: JPEG of 257 scans exceeds the limit of 256 scans\n");
    row("JPEG of 10000 scans", {"scans-10000.jpg"}, 1,
        "error: scans-10000.jpg: JPEG of 10000 scans exceeds the limit of 256 scans\n");
    // The decoder's own lines stay off standard error: dropped after a success, the reason of a
    // refusal.
    row("JPEG the decoder warns about", {"cut-short.jpg"}, 0, "");
    row("JPEG the decoder refuses", {"precision.jpg"}, 1,
        "error: precision.jpg: cannot decode the JPEG picture: Unsupported JPEG data "
        "precision 53\n");
    // libpng would print "libpng error: ..." itself: the check finds it first.
    row("PNG with a CRC error in its image data", {"crc.png"}, 1,
        "error: crc.png: corrupt PNG: CRC error in the IDAT chunk\n");
    row("PNG whose image data ends early", {"short.png"}, 1,
        "error: short.png: truncated PNG image data (5 of 7 rows)\n");
    row("PNG libpng warns about", {"damaged-text.png"}, 0, "");
    // libtiff's own lines: its reason in the one line, its warnings dropped.
    row("TIFF whose LZW data is garbled", {"garbled.tif"}, 1,
        "error: garbled.tif: cannot decode the TIFF picture: Using code not yet in table\n");
    row("TIFF libtiff warns about", {"unknown-tags.tif"}, 0, "");
    row("TIFF whose PackBits run overruns its row (libtiff warns)", {"packbits-overrun.tif"}, 0,
        "");
    // The size of the WebP written by init(), which runs before each row, not before _data.
    const QByteArray webp = WebpFile(ImageFromPixels(TestPixels()), 100);
    row("WebP cut short", {"cut.webp"}, 1,
        QByteArray("error: cut.webp: truncated WebP: ") + QByteArray::number(webp.size()) +
            " bytes needed, " + QByteArray::number(webp.size() - 9) + " present\n");
    // Control characters in names and values are shown escaped.
    row("name with a newline and an escape", {"a\nb\033[1m.bmp"}, 1,
        "error: a\\nb\\033[1m.bmp: No such file or directory\n");
    row("value with a newline", {"in.bmp", "--method", "fcm\nhcm"}, 2,
        "clustrova-cli: --method: \"fcm\\nhcm\" is not one of fcm|hcm|none (see --help)\n");
    // Option mistakes come before the picture is looked for.
    row("centres out of range, picture missing",
        {"missing.bmp", "--method", "hcm", "--clusters", "1", "--centres", "999,0,0"}, 2,
        "clustrova-cli: --centres: initial centre channel 999 is outside 0..255 (see --help)\n");
    row("fuzzy centres out of range, picture missing",
        {"missing.bmp", "--clusters", "1", "--centres", "0,2000000,0"}, 2,
        "clustrova-cli: --centres: initial centre channel 2000000 is out of range (see --help)\n");
    QTest::newRow("--json twice") << QStringList{"in.bmp", "--json", "--json"} << 2
                                  << QByteArray("clustrova-cli: --json is given more than once "
                                                "(see --help)\n");
}

void HostileInputsTest::oneLineOnStandardError() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, err);
    const Outcome outcome = RunCli(arguments, m_folder->path());
    QCOMPARE(outcome.err, err);
    QCOMPARE(outcome.exitCode, exitCode);
    QCOMPARE(outcome.out.isEmpty(), exitCode != 0);
}

void HostileInputsTest::fifoThatDeliversIsRead() {
    const Outcome direct = RunCli({"in.bmp", "--seed", "1", "--json"}, m_folder->path());
    QCOMPARE(direct.exitCode, 0);
    const FilledFifo fifo(path("fifo.bmp"), m_bmp);
    QVERIFY(fifo.keeper >= 0);
    const Outcome piped = RunCli({"fifo.bmp", "--seed", "1", "--json"}, m_folder->path());
    QCOMPARE(piped.err, QByteArray());
    QCOMPARE(piped.exitCode, 0);
    QCOMPARE(Result(piped.out), Result(direct.out));
}

void HostileInputsTest::fifoWhoseWriterIsLateIsRead() {
    // The writer is there when the tool opens the FIFO but sends its data a little later, in two
    // parts: the tool waits for it and reads to the end.
    const Outcome direct = RunCli({"in.bmp", "--seed", "1", "--json"}, m_folder->path());
    QCOMPARE(direct.exitCode, 0);
    const QByteArray name = QFile::encodeName(path("fifo.bmp"));
    const int keeper = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int writer = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    QVERIFY(keeper >= 0 && writer >= 0);
    const Outcome piped =
        RunCli({"fifo.bmp", "--seed", "1", "--json"}, m_folder->path(), {}, [&](QProcess&) {
            ::close(keeper); // from here on only the tool reads
            QTest::qWait(300);
            const qsizetype half = m_bmp.size() / 2;
            QCOMPARE(::write(writer, m_bmp.constData(), static_cast<size_t>(half)), half);
            QTest::qWait(100);
            QCOMPARE(
                ::write(writer, m_bmp.constData() + half, static_cast<size_t>(m_bmp.size() - half)),
                m_bmp.size() - half);
            ::close(writer);
        });
    QCOMPARE(piped.err, QByteArray());
    QCOMPARE(piped.exitCode, 0);
    QCOMPARE(Result(piped.out), Result(direct.out));
}

void HostileInputsTest::standardInputAndPipes_data() {
    QTest::addColumn<QString>("input");  // the tool's first argument
    QTest::addColumn<QString>("source"); // "file", "pipe" or "null": what standard input is
    QTest::addColumn<QByteArray>("err"); // empty: the run reads the picture
    QTest::newRow("- from a file") << "-"
                                   << "file" << QByteArray();
    QTest::newRow("- from a pipe") << "-"
                                   << "pipe" << QByteArray();
    QTest::newRow("/dev/stdin from a pipe") << "/dev/stdin"
                                            << "pipe" << QByteArray();
    QTest::newRow("/dev/stdin from a file") << "/dev/stdin"
                                            << "file" << QByteArray();
    QTest::newRow("- from /dev/null")
        << "-"
        << "null"
        << QByteArray("error: standard input: is a character device, not a picture file\n");
    QTest::newRow("- from an empty pipe")
        << "-"
        << "empty" << QByteArray("error: standard input: the file is empty\n");
    QTest::newRow("process substitution") << "<(cat in.bmp)"
                                          << "shell" << QByteArray();
}

void HostileInputsTest::standardInputAndPipes() {
    QFETCH(QString, input);
    QFETCH(QString, source);
    QFETCH(QByteArray, err);
    const QStringList run{"--seed", "1", "--json"};
    const Outcome direct = RunCli(QStringList{"in.bmp"} + run, m_folder->path());
    QCOMPARE(direct.exitCode, 0);

    Outcome outcome;
    if (source == QLatin1String("shell")) {
        QProcess shell;
        shell.setWorkingDirectory(m_folder->path());
        shell.start(QStringLiteral("bash"),
                    {"-c", "exec \"$0\" " + input + " " + run.join(QLatin1Char(' ')), kCli});
        if (!shell.waitForStarted(kPatienceMs)) {
            QSKIP("bash is not available");
        }
        QVERIFY(shell.waitForFinished(kPatienceMs));
        outcome = {shell.exitCode(), shell.readAllStandardOutput(), shell.readAllStandardError()};
    } else {
        outcome = RunCli(
            QStringList{input} + run, m_folder->path(),
            [&](QProcess& process) {
                if (source == QLatin1String("file")) {
                    process.setStandardInputFile(path("in.bmp"));
                } else if (source == QLatin1String("null")) {
                    process.setStandardInputFile(QProcess::nullDevice());
                }
            },
            [&](QProcess& process) {
                if (source == QLatin1String("pipe")) {
                    process.write(m_bmp);
                    QVERIFY(process.waitForBytesWritten(kPatienceMs));
                }
                if (source == QLatin1String("pipe") || source == QLatin1String("empty")) {
                    process.closeWriteChannel();
                }
            });
    }
    QCOMPARE(outcome.err, err);
    if (err.isEmpty()) {
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(Result(outcome.out), Result(direct.out));
    } else {
        QCOMPARE(outcome.exitCode, 1);
    }
}

void HostileInputsTest::devicesOnAPrivateFileSystem() {
    // Device nodes made by mknod on a file system mounted in a mount namespace of the child's own
    // (it goes when the child ends); the type decides, not the name. The tool runs in the child.
    const QString where = path("devices");
    QVERIFY(QDir().mkpath(where));
    const QByteArray folder = QFile::encodeName(where);
    const QByteArray cli = QFile::encodeName(kCli);
    const QByteArray report = QFile::encodeName(path("report"));
    auto mountDevices = [&] {
        return ::unshare(CLONE_NEWNS) == 0 &&
               ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount("clustrova-test", folder.constData(), "tmpfs", 0, "size=64k") == 0 &&
               ::mknod((folder + "/disk.bmp").constData(), S_IFBLK | 0600, makedev(7, 0)) == 0 &&
               ::mknod((folder + "/zero.bmp").constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;
    };
    if (InChild(mountDevices) != 0) {
        QSKIP("mounting a file system with device nodes needs root in a mount namespace");
    }
    // Runs the tool on `name` in the child and gives its exit code; standard error goes to the
    // report file.
    auto runOn = [&](const char* name) {
        return InChild([&] {
            if (!mountDevices()) {
                return false;
            }
            const int err = ::open(report.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int out = ::open("/dev/null", O_WRONLY);
            if (err < 0 || out < 0 || ::dup2(err, 2) < 0 || ::dup2(out, 1) < 0) {
                return false;
            }
            const QByteArray input = folder + "/" + name;
            const pid_t tool = ::fork();
            if (tool == 0) {
                ::execl(cli.constData(), cli.constData(), input.constData(), nullptr);
                ::_exit(127);
            }
            int status = 0;
            return tool > 0 && ::waitpid(tool, &status, 0) == tool && WIFEXITED(status) &&
                   WEXITSTATUS(status) == 1;
        });
    };
    auto reported = [&] {
        QFile file(path("report"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QCOMPARE(runOn("disk.bmp"), 0);
    QCOMPARE(reported(),
             QByteArray("error: " + folder + "/disk.bmp: is a block device, not a picture file\n"));
    QCOMPARE(runOn("zero.bmp"), 0);
    QCOMPARE(reported(), QByteArray("error: " + folder +
                                    "/zero.bmp: is a character device, not a picture file\n"));
}

void HostileInputsTest::manyThreadsNeedNoMoreMemory() {
#if defined(__SANITIZE_ADDRESS__) || CLUSTROVA_HAS_FEATURE(address_sanitizer)
    QSKIP("AddressSanitizer reserves terabytes of address space: no address-space limit fits");
#endif
    // A picture of about a million colours counted by --samples colours: each thread beyond the
    // cores used to add its own part of the colour count besides its stack and allocator arena,
    // so 1024 threads failed with "not enough memory" where 0 (every core) ran.
    const PixelBuffer pixels = MakePixels(1024, 1024, [](int x, int y) {
        const auto k = static_cast<std::uint32_t>(y * 1024 + x) * 2654435761u; // scattered
        return Rgb{static_cast<std::uint8_t>(k >> 24), static_cast<std::uint8_t>(k >> 16),
                   static_cast<std::uint8_t>(k >> 8)};
    });
    WriteFile(path("colours.bmp"), Bmp24(pixels));
    auto arguments = [](const char* threads) {
        return QStringList{"colours.bmp", "--samples", "colours", "--iterations", "1",
                           "--seed",      "1",         "--json",  "--threads",    threads};
    };
    // The smallest address space, to 16 MiB, in which every core's threads run.
    constexpr rlim_t kStep = rlim_t{16} << 20;
    rlim_t fails = 0;
    rlim_t runs = rlim_t{4} << 30;
    QVERIFY(RunsWithin(arguments("0"), m_folder->path(), runs));
    while (runs - fails > kStep) {
        const rlim_t middle = fails + (runs - fails) / 2;
        (RunsWithin(arguments("0"), m_folder->path(), middle) ? runs : fails) = middle;
    }
    // 1024 threads run in it too, with room for one allocator arena (64 MiB) to spare.
    const rlim_t limit = runs + (rlim_t{64} << 20);
    const Outcome every = RunCli(arguments("0"), m_folder->path());
    const Outcome many = RunCli(arguments("1024"), m_folder->path(), [limit](QProcess& process) {
        process.setChildProcessModifier([limit] {
            const rlimit bound{limit, limit};
            ::setrlimit(RLIMIT_AS, &bound);
        });
    });
    QCOMPARE(many.err, QByteArray());
    QCOMPARE(many.exitCode, 0);
    QCOMPARE(Result(many.out), Result(every.out));
}

void HostileInputsTest::largestClaimsAreRefusedBeforeTheirMemory() {
#if defined(__SANITIZE_ADDRESS__) || CLUSTROVA_HAS_FEATURE(address_sanitizer)
    QSKIP("AddressSanitizer reserves terabytes of address space: no address-space limit fits");
#endif
    // Pictures claiming 8192 x 8192 pixels of 16-bit colour (512 MiB as Qt's readers hold them)
    // in a few hundred bytes are refused by their checks, in an address space far too small to
    // decode them in: nothing is allocated for what is not there.
    const QImage small = ImageFromPixels(TestPixels());
    WriteFile(path("small.png"), PngFile(PngPattern(40, 30, 16, 6)));
    TiffPicture smallTiff = TiffPattern(40, 30, 2, 16, 3);
    WriteFile(path("small.tif"), TiffFile(smallTiff));
    WriteFile(path("small.webp"), WebpFile(small, 100));
    const auto runs = [&](rlim_t limit) {
        for (const char* name : {"small.png", "small.tif", "small.webp"}) {
            if (!RunsWithin({name, "--method", "none", "--output", "out.bmp"}, m_folder->path(),
                            limit)) {
                return false;
            }
        }
        return true;
    };
    // The smallest address space, to 16 MiB, in which the small pictures load.
    constexpr rlim_t kStep = rlim_t{16} << 20;
    rlim_t fails = 0;
    rlim_t enough = rlim_t{4} << 30;
    QVERIFY(runs(enough));
    while (enough - fails > kStep) {
        const rlim_t middle = fails + (enough - fails) / 2;
        (runs(middle) ? enough : fails) = middle;
    }
    const rlim_t limit = enough + (rlim_t{128} << 20); // far below another 512 MiB

    const PngPicture wide{8192, 8192, 16, 6, {}, {}, false};
    WriteFile(path("claim.png"),
              PngFileOfStream(wide, ZlibStream(PngRows(PngPattern(4, 4, 16, 6)))));
    QByteArray tiff = TiffFile(TiffPattern(4, 4, 2, 16, 3));
    for (const auto& [tag, value] : {std::pair{256, 8192u}, std::pair{257, 8192u},
                                     std::pair{278, 8192u}, std::pair{279, 402653184u}}) {
        tiff = TiffWithValue(tiff, tag, value);
    }
    WriteFile(path("claim.tif"), tiff);
    const QByteArray webp = WebpSolid(8192, 8192, qRgb(1, 2, 3));
    WriteFile(path("claim.webp"), webp.chopped(2));
    const std::pair<const char*, QByteArray> claims[] = {
        {"claim.png", "error: claim.png: truncated PNG image data (0 of 8192 rows)\n"},
        {"claim.tif", "error: claim.tif: TIFF strip 0 at offset 8 (402653184 bytes) lies beyond "
                      "the end of the file (" +
                          QByteArray::number(tiff.size()) + " bytes)\n"},
        {"claim.webp", "error: claim.webp: truncated WebP: " + QByteArray::number(webp.size()) +
                           " bytes needed, " + QByteArray::number(webp.size() - 2) + " present\n"},
    };
    const auto runLimited = [&](const char* name) {
        return RunCli({name, "--method", "none", "--output", "out.bmp"}, m_folder->path(),
                      [limit](QProcess& process) {
                          process.setChildProcessModifier([limit] {
                              const rlimit bound{limit, limit};
                              ::setrlimit(RLIMIT_AS, &bound);
                          });
                      });
    };
    for (const auto& [name, err] : claims) {
        const Outcome outcome = runLimited(name);
        QCOMPARE(outcome.err, err);
        QCOMPARE(outcome.exitCode, 1);
    }
    // A whole picture of that size (one colour, which deflates to 600 KB) does not fit: the
    // claims above would not have either, had their checks let them through to decoding.
    z_stream stream{};
    QVERIFY(deflateInit(&stream, 6) == Z_OK);
    QByteArray row(1 + 8192 * 8, '\x55');
    row[0] = 0; // no filter
    QByteArray data(1 << 20, '\0');
    stream.next_out = reinterpret_cast<Bytef*>(data.data());
    stream.avail_out = static_cast<uInt>(data.size());
    for (int y = 0; y < 8192; ++y) {
        stream.next_in = reinterpret_cast<Bytef*>(row.data());
        stream.avail_in = static_cast<uInt>(row.size());
        QVERIFY(deflate(&stream, y + 1 < 8192 ? Z_NO_FLUSH : Z_FINISH) != Z_STREAM_ERROR);
        QVERIFY(stream.avail_in == 0 && stream.avail_out > 0);
    }
    data.truncate(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    WriteFile(path("whole.png"), PngFileOfStream(wide, data));
    const Outcome whole = runLimited("whole.png");
    QCOMPARE(whole.exitCode, 1);
    QVERIFY2(whole.err.startsWith("error: whole.png: cannot decode the PNG picture: ") ||
                 whole.err.startsWith("error: whole.png: not enough memory"),
             whole.err.constData());
    QCOMPARE(
        RunCli({"whole.png", "--method", "none", "--output", "out.bmp"}, m_folder->path()).exitCode,
        0); // and loads without the limit
}

QTEST_GUILESS_MAIN(HostileInputsTest)
#include "hostile_inputs_test.moc"
