// The three forms of a copied selection that go to the clipboard in one update: the private
// fragment, plain text and the "HTML Format" text. Made by the HTML writer, carried by the host.
#pragma once

#include <QString>

namespace tirven {

struct NoteClipboardPayload {
    QString fragment;
    QString text;
    /** The clipboard HTML, header included; empty when none is offered. */
    QString html;
};

} // namespace tirven
