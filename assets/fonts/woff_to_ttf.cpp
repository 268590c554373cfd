// Turns a packaged WOFF font into the TTF file it wraps, at build time:
// woff_to_ttf <font.woff> <font.ttf>
#include "woff_font.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char **argv)
{
    // Wrong usage exits with 2, a failed conversion with 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: woff_to_ttf <font.woff> <font.ttf>\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "woff_to_ttf: cannot read %s\n", argv[1]);
        return 1;
    }
    QByteArray sfnt;
    // The conversion finishes before the output is opened, so a damaged font leaves an existing
    // TTF untouched.
    try {
        sfnt = tirven::sfntFromWoff(in.readAll());
    } catch (const tirven::WoffError &error) {
        std::fprintf(stderr, "woff_to_ttf: %s: %s\n", argv[1], error.what());
        return 1;
    }
    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    // QSaveFile replaces the target only on commit; after a short write, commit is skipped and the
    // old file stays.
    if (!out.open(QIODevice::WriteOnly) || out.write(sfnt) != sfnt.size() || !out.commit()) {
        std::fprintf(stderr, "woff_to_ttf: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
