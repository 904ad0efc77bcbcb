#pragma once

namespace crown::test {

// How long a test's connection waits for its loopback server's answer: the server is there, but a busy machine (a
// full parallel test run) may take seconds to schedule its thread, and a shorter wait reads as "nothing answers".
constexpr int loopbackAnswerMs = 20000;

}  // namespace crown::test
