// The one switch that lets plain http reach 127.0.0.1, for the tests' loopback site. Only test
// support calls it (a source check keeps it so); the program itself talks https only, in every
// build type.
#pragma once

namespace tirven {

/** Lets `httpSchemeAllowed` accept http://127.0.0.1 while `allowed` holds. */
void allowLoopbackHttpForTests(bool allowed);

} // namespace tirven
