// Every failure path ends cleanly: bad picture files, output that cannot be written, layer
// folders that are missing, not writable, vanish or fill up during a run. The command-line tool
// is run as a user runs it; the layer folder is driven through a real engine run. Each case
// checks the one message, the exit status, and that the folder holds exactly what it held
// before (earlier files unchanged, no partial or temporary file).

#include "cli_run.h"
#include "fcm.h"
#include "file_layer_folder.h"
#include "frm_fcm_rules.h"
#include "hcm.h"
#include "in_child.h"
#include "picture_file.h"
#include "picture_fixtures.h"
#include "picture_loader.h"
#include "random_source.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sched.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr CliRunner RunCli(300000); // five minutes: far beyond any run here

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry below `folder` with its size, so a changed or added file shows.
QStringList Listing(const QString& folder) {
    QStringList entries;
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        entries << info.fileName() + (info.isDir() ? QStringLiteral("/") : QString()) +
                       QString::number(info.isDir() ? 0 : info.size());
        if (info.isDir() && !info.isSymLink()) {
            for (const QString& inner : Listing(info.filePath())) {
                entries << info.fileName() + QLatin1Char('/') + inner;
            }
        }
    }
    return entries;
}

// Sets or clears the immutable attribute (chattr +i): even root can then neither change nor
// replace the file, nor add to a folder. False where the file system or the user cannot.
bool SetImmutable(const QString& path, bool on) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// Clears the attribute again however the test ends, so the temporary folder can go.
struct ImmutableGuard {
    QString path;
    bool set = false;
    explicit ImmutableGuard(QString p) : path(std::move(p)), set(SetImmutable(path, true)) {}
    ~ImmutableGuard() {
        if (set) {
            SetImmutable(path, false);
        }
    }
};

// 12 x 9 pixels, every one a different colour.
PixelBuffer TestPixels() {
    return MakePixels(12, 9, [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(x * 20), static_cast<std::uint8_t>(y * 28),
                   static_cast<std::uint8_t>(x * y)};
    });
}

QByteArray FixtureBytes(const char* prefix) {
    for (const PictureFixture& fixture : AllPictureFixtures()) {
        if (QByteArray::fromStdString(fixture.name).startsWith(prefix)) {
            return fixture.bytes;
        }
    }
    return {};
}

// A 24-bit BMP header claiming `width` x `height` with only a few pixels behind it.
QByteArray ClaimingBmp(std::int32_t width, std::int32_t height) {
    QByteArray bytes = Bmp24(TestPixels());
    for (int i = 0; i < 4; ++i) {
        bytes[18 + i] = static_cast<char>((width >> (8 * i)) & 0xFF);
        bytes[22 + i] = static_cast<char>((height >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// A layer folder that does something to the disk after a number of layers, then saves.
class MeddlingLayers final : public LayerFolder {
  public:
    MeddlingLayers(const QString& folder, int after, std::function<void()> meddle)
        : m_files(folder), m_after(after), m_meddle(std::move(meddle)) {}
    void SaveLayer(const PictureBox& box, const std::string& fileName) override {
        if (m_saved++ == m_after) {
            m_meddle();
        }
        m_files.SaveLayer(box, fileName);
    }

  private:
    FileLayerFolder m_files;
    int m_after;
    int m_saved = 0;
    std::function<void()> m_meddle;
};

// What a fuzzy run with four clusters ends with.
struct RunEnd {
    QString error; // empty: the run completed
    bool displayShown = false;
};

RunEnd FcmIntoLayers(LayerFolder& layers) {
    RandomSource random(5);
    MemoryPictureBox display, workBox;
    EngineContext context{random, workBox, layers, 1};
    try {
        FcmSegment(MemoryPicture(TestPixels()), 4, display, 2, 5, 1, false, DistanceKind::Euclidean,
                   Defuzzification::MaxMembership, CentreInit::MeanStdSpread, context);
    } catch (const std::runtime_error& failure) {
        return {QString::fromUtf8(failure.what()), display.RefreshCount() != 0};
    }
    return {QString(), display.RefreshCount() != 0};
}

// Each layer file in `folder` is a whole picture of the run's size.
bool LayersComplete(const QString& folder, int expected) {
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    if (names.size() != expected) {
        return false;
    }
    for (const QString& name : names) {
        const PictureLoadResult loaded = LoadPictureFile(QDir(folder).filePath(name));
        if (!name.endsWith(QStringLiteral(".BMP")) || !loaded.picture ||
            loaded.picture->Width() != 12 || loaded.picture->Height() != 9) {
            return false;
        }
    }
    return true;
}

} // namespace

class FailurePathsTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cliInputAndOutput_data();
    void cliInputAndOutput();
    void unreadableInput();
    void saveOverAnImmutableFile();
    void layerFolderVanishesDuringARun();
    void layerFolderIsNotWritable();
    void diskFillsWhileLayersAreWritten();
    void diskFullUnderASmallSave();
    void smallFileSystemFillsWithLayers();
    void tickCountDifferenceWraps_data();
    void tickCountDifferenceWraps();

  private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString path(const QString& name) const { return m_folder->filePath(name); }
};

void FailurePathsTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QVERIFY(::chmod(QFile::encodeName(m_folder->path()).constData(), 0777) == 0);
    const QByteArray bmp = Bmp24(TestPixels());
    const QByteArray gif = FixtureBytes("gif-");
    const QByteArray jpeg = FixtureBytes("jpeg-");
    const QByteArray png = FixtureBytes("png-rgb-8bit");
    const QByteArray tiff = FixtureBytes("tiff-rgb-8bit-lzw");
    const QByteArray webp = FixtureBytes("webp-lossless");
    QVERIFY(!gif.isEmpty() && !jpeg.isEmpty() && !png.isEmpty() && !tiff.isEmpty() &&
            !webp.isEmpty());
    WriteFile(path("in.bmp"), bmp);
    WriteFile(path("earlier.bmp"), "the user's earlier result");
    WriteFile(path("zero.bmp"), QByteArray());
    WriteFile(path("notes.jpg"), "shopping list\n");
    WriteFile(path("gif-named.bmp"), gif);
    WriteFile(path("bmp-named.jpg"), bmp);
    WriteFile(path("png-named.tif"), png);
    WriteFile(path("tiff-named.webp"), tiff);
    WriteFile(path("webp-named.png"), webp);
    WriteFile(path("cut.png"), png.left(png.size() / 2));
    WriteFile(path("cut.tif"), tiff.left(tiff.size() / 2));
    WriteFile(path("cut.webp"), webp.left(webp.size() / 2));
    WriteFile(path("cut.bmp"), bmp.left(bmp.size() / 2));
    WriteFile(path("cut-header.bmp"), bmp.left(20));
    WriteFile(path("cut.gif"), gif.left(gif.size() / 2));
    WriteFile(path("cut.jpg"), jpeg.left(jpeg.size() / 2));
    WriteFile(path("over-limit.bmp"), ClaimingBmp(8193, 8192));
    WriteFile(path("huge-claim.bmp"), ClaimingBmp(4000, 4000));
    WriteFile(path("negative-width.bmp"), ClaimingBmp(-12, 9));
    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("folder.bmp")));
}

void FailurePathsTest::cliInputAndOutput_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // start of the one stderr line; empty: none
    QTest::addColumn<QString>("written"); // the one file a successful run adds

    const QStringList run{"--method", "fcm", "--clusters", "3", "--seed", "1"};
    auto input = [&](const char* name, int exitCode, const QString& message) {
        QTest::newRow(name) << (QStringList{name, "--output", "out.bmp"} + run) << exitCode
                            << message << (exitCode == 0 ? "out.bmp" : "");
    };
    input("zero.bmp", 1, "error: zero.bmp: the file is empty");
    input("notes.jpg", 1, "error: notes.jpg: not a BMP, JPG, GIF, PNG, TIFF or WebP picture");
    input("cut.bmp", 1, "error: cut.bmp: truncated BMP pixel data");
    input("cut-header.bmp", 1, "error: cut-header.bmp: truncated BMP header");
    input("cut.gif", 1, "error: cut.gif: truncated GIF");
    input("cut.jpg", 1, "error: cut.jpg: truncated JPEG");
    input("over-limit.bmp", 1,
          "error: over-limit.bmp: picture of 8193 x 8192 pixels exceeds the limit of 67108864 "
          "pixels (256 MiB)");
    input("huge-claim.bmp", 1, "error: huge-claim.bmp: truncated BMP pixel data");
    input("negative-width.bmp", 1, "error: negative-width.bmp: BMP claims a picture of -12 x 9");
    input("folder.bmp", 1, "error: folder.bmp: is a folder, not a picture file");
    input("missing.bmp", 1, "error: missing.bmp: No such file or directory");
    // The format comes from the content: a mislabelled picture is read as what it is.
    input("gif-named.bmp", 0, "");
    input("bmp-named.jpg", 0, "");
    input("png-named.tif", 0, "");
    input("tiff-named.webp", 0, "");
    input("webp-named.png", 0, "");
    input("cut.png", 1, "error: cut.png: truncated PNG");
    input("cut.tif", 1, "error: cut.tif: TIFF directory offset ");
    input("cut.webp", 1, "error: cut.webp: truncated WebP");

    QTest::newRow("output in a missing folder")
        << (QStringList{"in.bmp", "--output", "missing/out.bmp"} + run) << 1
        << "error: missing/out.bmp: "
        << "";
    QTest::newRow("output over a folder") << (QStringList{"in.bmp", "--output", "folder.bmp"} + run)
                                          << 1 << "error: folder.bmp: is a folder"
                                          << "";
    QTest::newRow("output below a file")
        << (QStringList{"in.bmp", "--output", "earlier.bmp/out.bmp"} + run) << 1
        << "error: earlier.bmp/out.bmp: "
        << "";
    QTest::newRow("output on a full disk")
        << (QStringList{"in.bmp", "--output", "/dev/full/out.bmp"} + run) << 1
        << "error: /dev/full/out.bmp: "
        << "";
    QTest::newRow("layers in a missing folder")
        << (QStringList{"in.bmp", "--layers", "missing"} + run) << 1
        << "error: missing: no such folder"
        << "";
    QTest::newRow("layers into a device") << (QStringList{"in.bmp", "--layers", "/dev/full"} + run)
                                          << 1 << "error: /dev/full: not a folder"
                                          << "";
    QTest::newRow("bad cluster count")
        << (QStringList{"in.bmp", "--output", "out.bmp", "--clusters", "0"}) << 2
        << "clustrova-cli: "
        << "";
}

void FailurePathsTest::cliInputAndOutput() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QString, written);
    const QStringList before = Listing(m_folder->path());

    const Outcome outcome = RunCli(arguments, m_folder->path());
    QCOMPARE(outcome.exitCode, exitCode);
    if (message.isEmpty()) {
        QCOMPARE(outcome.err, QByteArray());
    } else {
        QVERIFY2(outcome.err.startsWith(message.toUtf8()), outcome.err.constData());
        QCOMPARE(outcome.err.count('\n'), 1);
        QVERIFY(outcome.out.isEmpty());
    }
    QStringList after = Listing(m_folder->path());
    if (!written.isEmpty()) {
        const PictureLoadResult result = LoadPictureFile(path(written));
        QVERIFY2(result.picture, qPrintable(result.error));
        after = after.filter(QRegularExpression(QStringLiteral("^(?!%1\\d)").arg(written)));
    }
    QCOMPARE(after, before);
    QCOMPARE(ReadFile(path("earlier.bmp")), QByteArray("the user's earlier result"));
}

void FailurePathsTest::unreadableInput() {
    const QString secret = path("secret.bmp");
    WriteFile(secret, Bmp24(TestPixels()));
    QVERIFY(::chmod(QFile::encodeName(secret).constData(), 0) == 0);
    const QStringList before = Listing(m_folder->path());
    if (::geteuid() == 0) {
        // Root reads any file: the load runs in a child that gives up root first.
        const int result = InChild([&] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                return false;
            }
            const PictureLoadResult loaded = LoadPictureFile(secret);
            return !loaded.picture && loaded.error == QStringLiteral("Permission denied");
        });
        QCOMPARE(result, 0);
    } else {
        const Outcome denied = RunCli({"secret.bmp", "--output", "out.bmp"}, m_folder->path());
        QCOMPARE(denied.exitCode, 1);
        QCOMPARE(denied.err, QByteArray("error: secret.bmp: Permission denied\n"));
    }
    QCOMPARE(Listing(m_folder->path()), before);

    // A file that opens but cannot be read: the process's own memory at address 0.
    const Outcome broken = RunCli({"/proc/self/mem", "--output", "out.bmp"}, m_folder->path());
    QCOMPARE(broken.exitCode, 1);
    QVERIFY2(broken.err.startsWith("error: /proc/self/mem: "), broken.err.constData());
    QCOMPARE(broken.err.count('\n'), 1);
    QCOMPARE(Listing(m_folder->path()), before);
}

void FailurePathsTest::saveOverAnImmutableFile() {
    const QString kept = path("earlier.bmp");
    const ImmutableGuard guard(kept);
    if (!guard.set) {
        QSKIP("the immutable attribute is not available here (not root, or the file system)");
    }
    const QStringList before = Listing(m_folder->path());
    const Outcome outcome = RunCli(
        {"in.bmp", "--method", "hcm", "--seed", "1", "--output", "earlier.bmp"}, m_folder->path());
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.err.startsWith("error: earlier.bmp: "), outcome.err.constData());
    QCOMPARE(outcome.err.count('\n'), 1);
    QCOMPARE(Listing(m_folder->path()), before);
    QCOMPARE(ReadFile(kept), QByteArray("the user's earlier result"));

    // The window saves through the same function.
    bool refused = false;
    try {
        SaveBmpFile(TestPixels(), kept);
    } catch (const std::runtime_error& error) {
        refused = QString::fromUtf8(error.what()).startsWith(kept + QStringLiteral(": "));
    }
    QVERIFY(refused);
    QCOMPARE(Listing(m_folder->path()), before);
}

void FailurePathsTest::layerFolderVanishesDuringARun() {
    const QString layers = path("layers");
    // Before the run: the first layer fails, nothing is shown.
    FileLayerFolder missing(layers);
    const RunEnd early = FcmIntoLayers(missing);
    QVERIFY2(early.error.startsWith(layers + QLatin1Char('/')), qPrintable(early.error));
    QVERIFY(early.error.contains(QStringLiteral("No such file or directory")));
    QVERIFY(!early.displayShown);

    // During the run, after two layers.
    QVERIFY(QDir().mkpath(layers));
    MeddlingLayers vanishing(layers, 2, [&] { QDir(layers).removeRecursively(); });
    const RunEnd late = FcmIntoLayers(vanishing);
    QVERIFY2(late.error.startsWith(layers + QLatin1Char('/')), qPrintable(late.error));
    QVERIFY(!late.displayShown);
    QVERIFY(!QFileInfo::exists(layers)); // nothing brought it back, not even a temporary file
}

void FailurePathsTest::layerFolderIsNotWritable() {
    const QString layers = path("layers");
    QVERIFY(QDir().mkpath(layers));
    const ImmutableGuard guard(layers);
    if (guard.set) {
        FileLayerFolder locked(layers);
        const RunEnd end = FcmIntoLayers(locked);
        QVERIFY2(end.error.startsWith(layers + QLatin1Char('/')), qPrintable(end.error));
        QVERIFY(!end.displayShown);
        QCOMPARE(Listing(layers), QStringList());
        return;
    }
    // Without the attribute: a folder without write permission, for a user that it binds.
    QVERIFY(::chmod(QFile::encodeName(layers).constData(), 0555) == 0);
    const int result = InChild([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            return false;
        }
        FileLayerFolder locked(layers);
        const RunEnd end = FcmIntoLayers(locked);
        return end.error.startsWith(layers + QLatin1Char('/')) && !end.displayShown;
    });
    QCOMPARE(result, 0);
    QCOMPARE(Listing(layers), QStringList());
}

void FailurePathsTest::diskFillsWhileLayersAreWritten() {
    // After two layers, a file size limit far below one layer makes the next write fail part
    // of the way through, as a disk that fills does (EFBIG instead of ENOSPC).
    const QString layers = path("layers");
    QVERIFY(QDir().mkpath(layers));
    const int result = InChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        MeddlingLayers filling(layers, 2, [] {
            const rlimit limit{100, 100};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        const RunEnd end = FcmIntoLayers(filling);
        return end.error.startsWith(layers + QLatin1Char('/')) && !end.displayShown;
    });
    QCOMPARE(result, 0);
    // The two layers written before stay whole; the third left nothing, not even its
    // temporary file.
    QVERIFY(LayersComplete(layers, 2));
    QCOMPARE(QDir(layers).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
             2);
}

void FailurePathsTest::diskFullUnderASmallSave() {
    // A picture this small sits in the file's write buffer until the file is committed, so the
    // disk's refusal only shows when the buffer is flushed; it must still end the save.
    const QString kept = path("earlier.bmp");
    const QStringList before = Listing(m_folder->path());
    const int result = InChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return false;
        }
        try {
            SaveBmpFile(TestPixels(), kept);
        } catch (const std::runtime_error& error) {
            return QString::fromUtf8(error.what()).startsWith(kept + QStringLiteral(": "));
        }
        return false;
    });
    QCOMPARE(result, 0);
    QCOMPARE(Listing(m_folder->path()), before);
    QCOMPARE(ReadFile(kept), QByteArray("the user's earlier result"));
}

void FailurePathsTest::smallFileSystemFillsWithLayers() {
    // A real full disk: a file system of two pages, mounted in a mount namespace of the child's
    // own (it goes when the child ends). Each layer takes one page, so the third finds no room.
    const QString layers = path("small-disk");
    QVERIFY(QDir().mkpath(layers));
    const QByteArray where = QFile::encodeName(layers);
    auto mountSmall = [&] {
        return ::unshare(CLONE_NEWNS) == 0 &&
               ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount("clustrova-test", where.constData(), "tmpfs", 0, "size=8k") == 0;
    };
    if (InChild(mountSmall) != 0) {
        QSKIP("mounting a small file system needs root in a mount namespace of its own");
    }
    const int result = InChild([&] {
        if (!mountSmall()) {
            return false;
        }
        FileLayerFolder small(layers);
        const RunEnd end = FcmIntoLayers(small);
        const bool ended = end.error.startsWith(layers + QLatin1Char('/')) &&
                           end.error.contains(QStringLiteral("No space left on device")) &&
                           !end.displayShown;
        // The two layers that fitted stay whole; the third left nothing behind.
        return ended && LayersComplete(layers, 2) &&
               QDir(layers)
                       .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                       .size() == 2;
    });
    QCOMPARE(result, 0);
}

void FailurePathsTest::tickCountDifferenceWraps_data() {
    QTest::addColumn<uint>("start");
    QTest::addColumn<uint>("end");
    QTest::addColumn<uint>("elapsed");
    QTest::newRow("plain") << 1000u << 2234u << 1234u;
    QTest::newRow("across the wrap") << 0xFFFFFF00u << 0x00000100u << 0x200u;
    QTest::newRow("just before the wrap") << 0xFFFFFFFFu << 0u << 1u;
    QTest::newRow("longest") << 1u << 0u << 0xFFFFFFFFu;
    QTest::newRow("nothing") << 0x80000000u << 0x80000000u << 0u;
}

void FailurePathsTest::tickCountDifferenceWraps() {
    QFETCH(uint, start);
    QFETCH(uint, end);
    QFETCH(uint, elapsed);
    QCOMPARE(ElapsedTicks(start, end), elapsed);
}

QTEST_GUILESS_MAIN(FailurePathsTest)
#include "failure_paths_test.moc"
