// A small program for the two-process clipboard test: "write" puts a version-2 fragment on the
// display's clipboard through the app's client and the host's handler, prints it and keeps the
// clipboard until stdin closes; "read" reads it back the same way and prints what it decoded.
#include "application/notes/note_clipboard.h"
#include "base/messenger_link.h"
#include "base/method_channel.h"
#include "data/notes/note_image_fragment_codec.h"
#include "host/note_clipboard_bridge.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

QByteArray probePng()
{
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 90, 180));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

NoteImageFragment probeFragment()
{
    const QByteArray png = probePng();
    return {NoteDocument::make({NoteRun(u"Célula 😀 "_s, NoteStyle{.bold = true}), NoteRun::ofImage(u"d1"_s)}),
            {makeRef<NoteImage>(NoteImage::make({u"d1"_s, u"célula.png"_s, 40, 30, u"legenda"_s, 240}))},
            {{u"d1"_s, png}}};
}

void probePrint(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QCoro::Task<> probeRun(QString mode, BinaryMessenger *app, int *status)
{
    NoteClipboardAccess access{app, NoteClipboardServices::system()};
    try {
        if (mode == u"write"_s) {
            const NoteImageFragment fragment = probeFragment();
            const QString text = encodeNoteImageFragment(fragment);
            NoteClipboardPayload payload{text, fragment.plainText(), {}};
            QCoro::Task<> writing = writeNoteImagesFragment(access, std::move(payload));
            co_await std::move(writing);
            probePrint(text);
            co_return;
        }
        const std::optional<NoteImageFragment> read = co_await readNoteImagesFragment(access);
        probePrint(read ? encodeNoteImageFragment(*read) : u"<none>"_s);
        *status = 0;
    } catch (const std::exception &error) {
        probePrint(u"<error> "_s + QString::fromUtf8(error.what()));
        *status = 2;
    }
    QCoreApplication::exit(*status);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const QString mode = argc > 1 ? QString::fromUtf8(argv[1]) : QString();
    if (mode != u"write"_s && mode != u"read"_s)
        return 64;

    MessengerLink link;
    SystemClipboard clipboard;
    MethodChannel fragments(link.hostSide(), u"tirvenapp/note-fragment"_s);
    fragments.setMethodCallHandler(
        [calls = clipboard.calls()](const MethodCall &call) { return handleNoteFragment(calls, call); });

    // The writer owns the selection: it stays until the test closes its stdin, or at most 60 s.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char byte;
        if (::read(STDIN_FILENO, &byte, 1) <= 0)
            QCoreApplication::exit(0);
    });
    input.setEnabled(mode == u"write"_s);
    QTimer::singleShot(60'000, &application, [] { QCoreApplication::exit(3); });

    int status = 1;
    QCoro::Task<> run = probeRun(mode, &link.appSide(), &status);
    return application.exec();
}
