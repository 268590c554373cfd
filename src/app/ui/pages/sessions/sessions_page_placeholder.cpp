// Stands in for the sessions page while it is built on its own branch: only what the library
// needs to link (the destructor its meta-object refers to).
#include "ui/pages/sessions/sessions_page.h"

namespace tirven {

struct SessionsPage::Parts { };

SessionsPage::~SessionsPage() = default;

} // namespace tirven
