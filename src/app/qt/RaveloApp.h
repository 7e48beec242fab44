#pragma once

namespace ravelo {

// The whole life of the process: start-up, the message loop, and the orderly exit.
int RunRavelo(int argc, char** argv);

} // namespace ravelo
