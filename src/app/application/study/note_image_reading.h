// Reading a stored note image for display, for the views that hold the study controller but may
// not reach the image store's layer.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace tirven {

class StudyController;

/** The checked PNG bytes of a stored note image; the store's errors pass through. */
[[nodiscard]] QCoro::Task<QByteArray> readStoredNoteImage(const StudyController &controller, QString id);

} // namespace tirven
