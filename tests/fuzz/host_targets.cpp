// The host's readers of what other programs put on the clipboard or drop on the window (the
// bitmap of a copied image, a file list, the note-fragment block), and of the site-blocker
// helper: its replies on the session's socket and its command line.

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_targets.h"

#include "host/clipboard_images.h"
#include "host/file_drop_hook.h"
#include "host/helper_sessions.h"
#include "host/note_clipboard_bridge.h"
#include "site_blocker/helper_program.h"
#include "site_blocker/local_socket.h"
#include "site_blocker/service_identity.h"

#include <QImage>
#include <QUrl>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace tirven::fuzz {

namespace {

// A clipboard that holds `bytes` under `mime` alone.
ClipboardCalls hostFuzzClipboard(const QString &mime, const QByteArray &bytes)
{
    return {
        .open = [] { return true; },
        .available = [mime](const QString &asked) { return asked == mime; },
        .get = [mime, bytes](const QString &asked) -> std::optional<QByteArray> {
            if (asked != mime)
                return std::nullopt;
            return bytes;
        },
        .set = [](const QList<ClipboardPart> &) { return false; },
        .sequence = [] { return quint32(1); },
    };
}

} // namespace

void fuzzClipboardBitmap(const QByteArray &input)
{
    const ImageReadResult read = readClipboardImage(hostFuzzClipboard(NoteClipboardMime::bitmap, input), 0);
    require(read.png.isEmpty() != read.error.isEmpty(), "an image read gives both or neither PNG and error");
    if (read.png.isEmpty()) {
        require(read.error == clipboardImageError(), "a refused bitmap with another text");
        return;
    }
    require(dibPixelOffset(input) >= 0, "a bitmap whose header the check refuses still decodes");
    const QImage image = QImage::fromData(read.png, "PNG");
    require(!image.isNull() && image.width() <= 1600 && image.height() <= 1600,
            "a pasted bitmap gives no PNG or one above 1600 pixels a side");
    // Its companion bitmap passes the same check and gives the same picture size back.
    const QByteArray dib = pngToDib(read.png);
    require(dibPixelOffset(dib) >= 0, "the bitmap written beside a PNG fails the bitmap check");
    const QImage again = QImage::fromData(dibToPng(dib).png, "PNG");
    require(again.size() == image.size(), "the companion bitmap reads back at another size");
}

void fuzzFileList(const QByteArray &input)
{
    // Paths under /net count as a network volume.
    const NetworkPathCheck isNetwork = [](const QString &path) { return path.startsWith(u"/net/"_s); };
    const FileListResult files = readUriFileList(input, isNetwork);
    require(files.paths.isEmpty() != files.error.isEmpty(),
            "a file list gives both or neither paths and error");
    if (files.paths.isEmpty())
        return;
    require(files.paths.size() <= 10, "a file list of more than ten files passes");
    QByteArray written;
    for (const QString &path : files.paths) {
        require(path.startsWith(u'/') && !path.startsWith(u"/net/"_s), "a network or relative path passes");
        require(std::none_of(path.cbegin(), path.cend(), [](QChar c) { return c.unicode() < 0x20; }),
                "a path with a control code passes");
        written += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
    }
    // The list as the program would copy it reads back as the same paths.
    require(readUriFileList(written, isNetwork).paths == files.paths,
            "a checked file list reads back as another");
}

void fuzzNoteFragmentBlock(const QByteArray &input)
{
    for (const bool withImages : {false, true}) {
        const QString mime = withImages ? NoteClipboardMime::fragmentV2 : NoteClipboardMime::fragmentV1;
        const FragmentReadResult read = readNoteFragmentBlock(hostFuzzClipboard(mime, input), withImages);
        require(read.hasValue == read.error.isEmpty(),
                "a fragment block gives both or neither text and error");
        if (!read.hasValue)
            continue;
        // The text is exactly the bytes the length names, and it goes back as the same block.
        const quint32 length = quint8(input[0]) | quint32(quint8(input[1])) << 8
            | quint32(quint8(input[2])) << 16 | quint32(quint8(input[3])) << 24;
        require(read.text.toUtf8() == input.mid(4, length),
                "a fragment read is not the bytes its length names");
        QList<ClipboardPart> parts;
        ClipboardCalls calls = hostFuzzClipboard(mime, input);
        calls.set = [&parts](const QList<ClipboardPart> &given) {
            parts = given;
            return true;
        };
        require(writeNoteFragmentBlocks(calls, read.text, u"x"_s, QString(), withImages).isEmpty(),
                "a fragment read cannot be copied again");
        const auto block = std::find_if(parts.cbegin(), parts.cend(),
                                        [&](const ClipboardPart &p) { return p.mime == mime; });
        require(block != parts.cend(), "a copied fragment has no block");
        const FragmentReadResult again =
            readNoteFragmentBlock(hostFuzzClipboard(mime, block->bytes), withImages);
        require(again.hasValue && again.text == read.text, "a copied fragment reads back as another");
    }
}

void fuzzHelperReplies(const QByteArray &input)
{
    // The helper's end of a session socket sends the input's parts as its replies, all at once,
    // and then says nothing more; the host's clock moves only when it waits.
    int ends[2];
    require(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) == 0,
            "no socket pair for the helper's replies");
    std::vector<std::string> replies;
    for (const QByteArray &part : splitParts(input, 24)) {
        replies.emplace_back(part.constData(), std::size_t(part.size()));
        if (!blocker::writeMessage(ends[1], replies.back()))
            replies.pop_back();
    }
    std::int64_t now = 1'000'000;
    const blocker::SessionClock clock{.now = [&now] { return now; }, .sleep = [&now](int ms) { now += ms; }};
    SiteBlockerState state;
    state.phase = "starting";
    state.wanted = "example.com";
    state.lastRenewal = now;
    const bool stopped = driveHelperSession(state, ends[0], clock);
    ::close(ends[0]);
    ::close(ends[1]);

    const auto sent = [&](const std::string &reply) {
        return std::find(replies.cbegin(), replies.cend(), reply) != replies.cend();
    };
    require(!stopped || sent("STOPPED"), "a session ended as stopped without the helper saying so");
    require(state.phase == "stopped" || state.phase == "starting" || state.phase == "ready"
                || state.phase == "stopping" || state.phase == "error",
            "a session in an unknown phase");
    require(state.applied.empty() || sent("OK:" + state.applied), "an applied list the helper never sent");
    require(state.error.empty() || state.error == "Resposta inválida do auxiliar."
                || sent("ERR:" + state.error),
            "a session error the helper never sent");
}

void fuzzHelperCommandLine(const QByteArray &input)
{
    std::vector<std::string> arguments;
    for (const QByteArray &part : splitParts(input, 4))
        arguments.emplace_back(part.constData(), std::size_t(part.size()));

    // A SID the installer takes names a user whose own SID it takes too.
    if (arguments.size() == 2 && arguments[0] == "--install") {
        const std::optional<uid_t> owner = blocker::uidOfUserSid(arguments[1]);
        require(owner.has_value() == blocker::isValidUserSid(arguments[1]), "the SID checks disagree");
        if (owner) {
            require(blocker::uidOfUserSid(blocker::userSidOf(*owner)) == owner,
                    "a user's SID names another user");
            return; // a valid SID would install the service
        }
        require(blocker::helperMain(arguments) == blocker::ExitBadSid,
                "the installer takes a SID it cannot read");
        return;
    }
    // The modes that act on this machine are never run here; every other line is refused.
    if (arguments.size() == 1 && (arguments[0] == "--service" || arguments[0] == "--uninstall"))
        return;
    if (arguments.size() == 2) {
        const std::string &guid = arguments[0];
        const std::string &pid = arguments[1];
        const bool guidShaped = guid.size() == 38 && guid.front() == '{' && guid.back() == '}';
        const bool pidShaped =
            !pid.empty() && pid.size() <= 10 && pid.find_first_not_of("0123456789") == std::string::npos;
        if (guidShaped && pidShaped)
            return; // a one-shot session would look for its host
    }
    require(blocker::helperMain(arguments) == blocker::ExitUnrecognised,
            "the helper takes a command line it must refuse");
}

} // namespace tirven::fuzz
