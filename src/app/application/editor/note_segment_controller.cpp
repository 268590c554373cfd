/*
 * Projects one segment of the shared note value into a field and maps the field's input back.
 * Reading goes through `value`, which cuts and clamps the shared value with `localNoteValue` and
 * caches the result until the shared controller notifies or the segment's bounds change. Writing
 * goes through `setValue`, which shifts offsets by the segment start and hands a whole new value
 * to the shared controller; the cached slice is not edited directly. The shared controller's
 * listener then marks the slice stale and notifies the field.
 */
#include "application/editor/note_segment_controller.h"

namespace tirven {

// Base and extent are clamped separately, so a backward selection stays backward. With segment 10
// to 15, a shared selection 3 to 12 becomes 0 to 2, and one lying wholly outside collapses onto
// the nearer edge.
NoteTextValue localNoteValue(const NoteTextValue &value, const NoteAlignSegment &segment)
{
    const qsizetype a = segment.start;
    const qsizetype length = segment.end - segment.start;
    NoteTextValue local;
    local.text = value.text.sliced(a, length);
    if (value.selection.isValid()) {
        local.selection = value.selection;
        local.selection.base = std::clamp(value.selection.base - a, qsizetype{0}, length);
        local.selection.extent = std::clamp(value.selection.extent - a, qsizetype{0}, length);
    }
    const NoteTextRange &c = value.composing;
    if (c.isValid() && std::min(c.start, c.end) >= a && std::max(c.start, c.end) <= segment.end)
        local.composing = {c.start - a, c.end - a};
    return local;
}

NoteSegmentController::NoteSegmentController(NoteEditingController &shared, qsizetype index, Hooks hooks,
                                             QObject *parent)
    : ChangeNotifier(parent)
    , _shared(shared)
    , _sharedAlive(&shared)
    , _index(index)
    , _hooks(std::move(hooks))
{
    // The counter goes up before the notification, so a listener that reads `value` at once gets a
    // fresh projection and not the cached one.
    _listener = _shared.addListener([this] {
        ++_sharedChanges;
        notifyListeners();
    });
}

NoteSegmentController::~NoteSegmentController()
{
    // `_shared` is a plain reference and must not be touched once its controller is gone; the
    // tracked pointer tells whether it still exists.
    if (_sharedAlive)
        _shared.removeListener(_listener);
}

std::optional<NoteAlignSegment> NoteSegmentController::segment() const
{
    const QList<NoteAlignSegment> &all = _shared.segments();
    if (_index >= all.size())
        return std::nullopt;
    return all[_index];
}

const NoteTextValue &NoteSegmentController::value() const
{
    const std::optional<NoteAlignSegment> own = segment();
    if (!own) {
        static const NoteTextValue empty;
        return empty;
    }
    // `_madeAt` starts empty, so the first call builds the projection. The returned reference
    // points at the cache, whose content the next rebuild replaces.
    if (_madeFor != own || _madeAt != _sharedChanges) {
        _local = localNoteValue(_shared.value(), *own);
        _madeAt = _sharedChanges;
        _madeFor = own;
    }
    return _local;
}

void NoteSegmentController::setValue(const NoteTextValue &value)
{
    const std::optional<NoteAlignSegment> own = segment();
    if (!own)
        return;
    const qsizetype a = own->start;
    // A copy, because the cache behind `value()` can be rebuilt while this edit is still being
    // compared with it.
    const NoteTextValue local = this->value();
    const NoteTextValue &shared = _shared.value();
    auto moved = [a](NoteTextRange range) {
        return range.isValid() ? NoteTextRange{range.start + a, range.end + a} : NoteTextRange{};
    };
    NoteTextValue next = shared;
    if (value.text == local.text) {
        if (!value.selection.isValid() || (_hooks.dragging && _hooks.dragging()))
            return;
        // An unchanged local selection is not written back, because it may be only the clamped
        // image of a wider shared one. In segment 10 to 15, writing back 0 to 2 for a shared 3 to
        // 12 would shrink that selection to 10 to 12.
        if (value.selection == local.selection) {
            if (value.composing.start == local.composing.start && value.composing.end == local.composing.end)
                return;
            next.composing = moved(value.composing);
        } else {
            NoteTextSelection selection = value.selection;
            selection.extent = value.selection.extent + a;
            // A Shift-extension that began in another field keeps its anchor there.
            const bool keepAnchor = _hooks.shiftHeld && _hooks.shiftHeld() && shared.selection.isValid()
                && value.selection.base == local.selection.base;
            // The field knows only the clamped base. With a shared base of 3 and segment start 10,
            // a Shift move to local 4 gives 3 to 14; without the kept anchor it would give 10 to
            // 14.
            selection.base = keepAnchor ? shared.selection.base : value.selection.base + a;
            next.selection = selection;
            next.composing = moved(value.composing);
        }
        _shared.setValue(next);
        return;
    }
    // This must come before the plain splice, which replaces only this segment and would leave the
    // part of the selection in other segments undeleted.
    if (std::optional<NoteTextValue> over = typedOver(value, *own)) {
        _shared.setValue(*over);
        return;
    }
    // Built in one allocation: the shared text may be long and this runs on every keystroke.
    const QStringView whole(shared.text);
    QString text;
    text.reserve(a + value.text.size() + whole.size() - own->end);
    text.append(whole.first(a)).append(value.text).append(whole.sliced(own->end));
    next.text = std::move(text);
    if (value.selection.isValid()) {
        next.selection = value.selection;
        next.selection.base += a;
        next.selection.extent += a;
    } else {
        // Without a selection from the field, the caret goes behind the field's new text.
        next.selection = NoteTextSelection::caret(a + value.text.size());
    }
    next.composing = moved(value.composing);
    _shared.setValue(next);
}

// Handles typing over a shared selection that is not wholly inside this segment, of which the
// field replaced only its clamped part. The typed text is what lies between the unchanged local
// text before and after that part. With segment 10 to 15 holding "abcde" and a shared selection 3
// to 12, the field reports "xcde"; "x" then replaces 3 to 12 and the caret lands at 4. Nothing is
// returned when the new text does not fit this pattern.
std::optional<NoteTextValue> NoteSegmentController::typedOver(const NoteTextValue &value,
                                                              const NoteAlignSegment &segment) const
{
    const NoteTextSelection &s = _shared.selection();
    const NoteTextValue &local = this->value();
    if (!s.isValid() || s.isCollapsed() || (s.start() >= segment.start && s.end() <= segment.end)
        || !local.selection.isValid())
        return std::nullopt;
    const QStringView before = QStringView(local.text).first(local.selection.start());
    const QStringView after = QStringView(local.text).sliced(local.selection.end());
    // The length test comes first in meaning: without it the prefix and suffix could overlap in a
    // short text and the typed length would be negative.
    if (value.text.size() < before.size() + after.size() || !value.text.startsWith(before)
        || !value.text.endsWith(after))
        return std::nullopt;
    const QString typed = value.text.sliced(before.size(), value.text.size() - before.size() - after.size());
    NoteTextValue next;
    next.text = _shared.text().first(s.start()) + typed + _shared.text().sliced(s.end());
    next.selection = NoteTextSelection::caret(s.start() + typed.size());
    if (value.composing.isValid() && std::min(value.composing.start, value.composing.end) >= before.size()) {
        // Moves local offsets to where the typed text now starts, which is the selection start and
        // not the segment start.
        const qsizetype shift = s.start() - before.size();
        next.composing = {value.composing.start + shift, value.composing.end + shift};
    }
    return next;
}

void NoteSegmentController::claimCaret()
{
    const std::optional<NoteAlignSegment> own = segment();
    const NoteTextSelection &s = _shared.selection();
    if (!own || !s.isValid() || _shared.segmentAt(s.extent) == _index)
        return;
    // The projection is already clamped, so adding the start back puts the caret on the nearest
    // edge: in segment 10 to 15, a shared caret at 20 becomes local 5 and then 15.
    const NoteTextSelection local = value().selection;
    _shared.setSelection(NoteTextSelection::range(local.base + own->start, local.extent + own->start));
}

QList<NoteSpanPiece> NoteSegmentController::pieces(bool markComposing, quint32 selectedColor) const
{
    const std::optional<NoteAlignSegment> own = segment();
    if (!own)
        return {};
    std::optional<NoteSharedSelection> selected;
    const NoteTextSelection &s = _shared.selection();
    // The selection is passed in document offsets and uncut, since `noteRangePieces` works in the
    // same offsets and limits it to the range.
    if (_hooks.showsSharedSelection && _hooks.showsSharedSelection() && s.isValid() && !s.isCollapsed())
        selected = NoteSharedSelection{s.start(), s.end(), selectedColor};
    return noteRangePieces(_shared, own->start, own->end, markComposing, selected);
}

} // namespace tirven
