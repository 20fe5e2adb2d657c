// Writes every loader fixture as "<folder>/<name>.<bmp|gif|jpg|png|tif|webp>".

#include "picture_fixtures.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

// Builds every fixture in memory first, then writes each to its own file.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv); // the JPEG and WebP encoders are plug-ins
    // Exactly one argument, the output folder, is accepted; anything else prints the usage line
    // and exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_picture_fixtures FOLDER\n");
        return 2;
    }
    for (const PictureFixture& fixture : AllPictureFixtures()) {
        // The text before the first hyphen of the fixture name picks the suffix, so "webp-lossy"
        // gives "webp" and "jpeg-..." gives "jpg".
        const QString kind = QString::fromStdString(fixture.name).section(QLatin1Char('-'), 0, 0);
        const QString suffix = kind == QLatin1String("jpeg")   ? QStringLiteral("jpg")
                               : kind == QLatin1String("tiff") ? QStringLiteral("tif")
                                                               : kind;
        const QString path = QFile::decodeName(argv[1]) + QLatin1Char('/') +
                             QString::fromStdString(fixture.name) + QLatin1Char('.') + suffix;
        QFile file(path);
        // A file that cannot be opened or is written short ends the run with exit code 1, and any
        // files already written stay in place.
        if (!file.open(QIODevice::WriteOnly) || file.write(fixture.bytes) != fixture.bytes.size()) {
            std::fprintf(stderr, "error: %s: %s\n", qPrintable(path),
                         qPrintable(file.errorString()));
            return 1;
        }
    }
    return 0;
}
