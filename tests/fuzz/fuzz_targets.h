// The fuzz targets: one per decoder of outside bytes, each through its real entry point. The
// name is the target's corpus folder (tests/fuzz/corpus/<name>) and its program (fuzz_<name>).
#pragma once

#include <QByteArray>

namespace tirven::fuzz {

// A target has the TargetFunction signature so that its address fits in a Target. With no return
// value, it reports a finding by throwing and treats a refused input as a normal return. A new
// declaration also needs its line in TIRVEN_FUZZ_TARGETS, from which the programs are made.
void fuzzJsonReader(const QByteArray &input);
void fuzzStateFile(const QByteArray &input);
void fuzzValueCodec(const QByteArray &input);
void fuzzStandardMethodCodec(const QByteArray &input);
void fuzzJsonMethodCodec(const QByteArray &input);
void fuzzFlashcardText(const QByteArray &input);
void fuzzFlashcardStore(const QByteArray &input);
void fuzzDisciplineFolders(const QByteArray &input);
void fuzzProtectedEnvelope(const QByteArray &input);
void fuzzSidebarLayoutStore(const QByteArray &input);
// The first input byte picks the extension, so a corpus entry is a real file with one byte put in
// front. Empty input returns at once.
void fuzzMaterialCheck(const QByteArray &input);
// The same bytes go to the PNG gate and to the still-WebP check, and a refusal by one does not
// skip the other.
void fuzzNoteImageCheck(const QByteArray &input);
// Line feeds cut the input into the outlines of one icon. An accepted path is written back with M,
// L and C only, read again and compared point by point within a small relative tolerance.
void fuzzOutlinePath(const QByteArray &input);
void fuzzNoteFragment(const QByteArray &input);
void fuzzNoteImageFragment(const QByteArray &input);
void fuzzBackupText(const QByteArray &input);
void fuzzMaterialDrop(const QByteArray &input);
void fuzzSiteBlockerMessage(const QByteArray &input);
void fuzzHostsText(const QByteArray &input);
void fuzzSiteBlockerStore(const QByteArray &input);
// The whole input is tried in turn as a JSON reply, a conversation file and an account file, so
// one corpus folder serves all three.
void fuzzOnlineReplies(const QByteArray &input);
void fuzzNoteClipboardHtml(const QByteArray &input);
void fuzzUpdateFeed(const QByteArray &input);
void fuzzNoteSymbolRecents(const QByteArray &input);
// Parses the text, plans it into one discipline, applies the plan and plans again, which must add
// nothing. Only when the first plan holds cards does it go on to check that a plan with
// placeholders is turned down.
void fuzzFlashcardImport(const QByteArray &input);
// The reader falls back to defaults instead of refusing, so this target does not use accepts and
// any exception is a finding.
void fuzzChartCompare(const QByteArray &input);
// An accepted bitmap becomes a PNG of at most 1600 pixels a side, which is turned back into a
// bitmap and must keep its size.
void fuzzClipboardBitmap(const QByteArray &input);
// Paths under /net/ stand in for network volumes through the injected check, so no real volume is
// needed. Accepted paths are written as file URLs ending in CR LF and must read back the same.
void fuzzFileList(const QByteArray &input);
// Runs the input once per block version. The first four bytes are a little-endian length: 02 00 00
// 00 followed by "hi!" holds the text "hi".
void fuzzNoteFragmentBlock(const QByteArray &input);
// Up to 24 parts of the input become the helper's messages on a socket pair. The clock is a plain
// variable moved by the sleep callback, so a session's waits take no real time.
void fuzzHelperReplies(const QByteArray &input);
// Up to four parts become the arguments. Lines that would install, uninstall or start a session
// return before helperMain is called, so running this changes nothing on the machine.
void fuzzHelperCommandLine(const QByteArray &input);
void fuzzSignInRequest(const QByteArray &input);

} // namespace tirven::fuzz

// X(name, function) for every target; the build makes one program per line.
#define TIRVEN_FUZZ_TARGETS(X)                                                                               \
    X(json_reader, fuzzJsonReader)                                                                           \
    X(state_file, fuzzStateFile)                                                                             \
    X(value_codec, fuzzValueCodec)                                                                           \
    X(standard_method_codec, fuzzStandardMethodCodec)                                                        \
    X(json_method_codec, fuzzJsonMethodCodec)                                                                \
    X(flashcard_text, fuzzFlashcardText)                                                                     \
    X(flashcard_store, fuzzFlashcardStore)                                                                   \
    X(discipline_folders, fuzzDisciplineFolders)                                                             \
    X(protected_envelope, fuzzProtectedEnvelope)                                                             \
    X(sidebar_layout_store, fuzzSidebarLayoutStore)                                                          \
    X(material_check, fuzzMaterialCheck)                                                                     \
    X(note_image_check, fuzzNoteImageCheck)                                                                  \
    X(outline_path, fuzzOutlinePath)                                                                         \
    X(note_fragment, fuzzNoteFragment)                                                                       \
    X(note_image_fragment, fuzzNoteImageFragment)                                                            \
    X(backup_text, fuzzBackupText)                                                                           \
    X(material_drop, fuzzMaterialDrop)                                                                       \
    X(site_blocker_message, fuzzSiteBlockerMessage)                                                          \
    X(hosts_text, fuzzHostsText)                                                                             \
    X(site_blocker_store, fuzzSiteBlockerStore)                                                              \
    X(online_replies, fuzzOnlineReplies)                                                                     \
    X(note_clipboard_html, fuzzNoteClipboardHtml)                                                            \
    X(update_feed, fuzzUpdateFeed)                                                                           \
    X(note_symbol_recents, fuzzNoteSymbolRecents)                                                            \
    X(flashcard_import, fuzzFlashcardImport)                                                                 \
    X(chart_compare, fuzzChartCompare)                                                                       \
    X(clipboard_bitmap, fuzzClipboardBitmap)                                                                 \
    X(file_list, fuzzFileList)                                                                               \
    X(note_fragment_block, fuzzNoteFragmentBlock)                                                            \
    X(helper_replies, fuzzHelperReplies)                                                                     \
    X(helper_command_line, fuzzHelperCommandLine)                                                            \
    X(sign_in_request, fuzzSignInRequest)
