// The reader of stored card images that the review's card text and pictures use, over the
// study controller's image store.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>

namespace tirven {

class StudyController;

/** Reads the checked bytes of an image by its id; fails when the controller or its store is
 *  gone, or the file cannot be read. */
[[nodiscard]] std::function<QCoro::Task<QByteArray>(QString id)> cardImageReader(StudyController &study);

} // namespace tirven
