// One alignment segment of a shared NoteEditingController, as the text field of that segment
// sees it: the slice of the shared value between the segment's bounds, and every edit, caret
// move and composing change of the field mapped back onto the shared value. The shared value,
// document, undo history and search therefore stay single however many fields show them.
#pragma once

#include "application/editor/note_editing_controller.h"
#include "application/editor/note_text_spans.h"

#include <QPointer>

#include <functional>
#include <optional>

namespace tirven {

/** `value` as seen by the field of `segment`: text cut to it, offsets moved and clamped into it,
 *  the composing range kept only when it lies wholly inside. */
[[nodiscard]] NoteTextValue localNoteValue(const NoteTextValue &value, const NoteAlignSegment &segment);

class NoteSegmentController : public ChangeNotifier {
    Q_OBJECT

public:
    struct Hooks {
        /** True while the editor drags a selection across fields: selection-only changes from
         *  the field are then ignored. */
        std::function<bool()> dragging;
        /** True when the editor has the focus but this field has not, so the field paints the
         *  shared selection itself. */
        std::function<bool()> showsSharedSelection;
        /** True while Shift is held. */
        std::function<bool()> shiftHeld;
    };

    NoteSegmentController(NoteEditingController &shared, qsizetype index, Hooks hooks,
                          QObject *parent = nullptr);
    ~NoteSegmentController() override;

    [[nodiscard]] NoteEditingController &shared() const { return _shared; }
    [[nodiscard]] qsizetype index() const { return _index; }
    /** None once the document has fewer segments than `index` + 1. */
    [[nodiscard]] std::optional<NoteAlignSegment> segment() const;
    /** The projected value; empty without a segment. */
    [[nodiscard]] const NoteTextValue &value() const;
    /** An edit of the field, mapped onto the shared value; ignored without a segment. */
    void setValue(const NoteTextValue &value);
    /** Moves the shared caret into this segment when it is elsewhere (the field got focus). */
    void claimCaret();
    /** Redraws the field, as when the focus moves between fields. */
    void repaint() { notifyListeners(); }
    /** The pieces the field draws; the shared selection included when `showsSharedSelection`. */
    [[nodiscard]] QList<NoteSpanPiece> pieces(bool markComposing, quint32 selectedColor) const;

private:
    std::optional<NoteTextValue> typedOver(const NoteTextValue &value, const NoteAlignSegment &segment) const;

    NoteEditingController &_shared;
    /** Null once the shared controller is gone: its listener went with it. */
    QPointer<NoteEditingController> _sharedAlive;
    qsizetype _index;
    Hooks _hooks;
    ListenerId _listener = 0;
    mutable NoteTextValue _local;
    /** Bumped on every change of the shared controller; the projection is made again only
     *  after one, since a field reads its value many times per frame. */
    quint64 _sharedChanges = 0;
    mutable std::optional<quint64> _madeAt;
    mutable std::optional<NoteAlignSegment> _madeFor;
};

} // namespace tirven
