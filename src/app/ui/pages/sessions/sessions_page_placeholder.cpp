// Placeholder until the sessions page lands: only what the build needs to link.
#include "ui/pages/sessions/sessions_page.h"

namespace tirven {

struct SessionsPage::Parts { };

SessionsPage::~SessionsPage() = default;

} // namespace tirven
