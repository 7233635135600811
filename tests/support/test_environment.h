// A known environment for every test program: whatever the user who runs the tests has set
// (locale, terminal, colours, clipboard display, configuration and cache directories, the set-up
// scripts' switches) cannot change what a test checks, and no test reaches the user's own
// configuration, cache or clipboard.
#pragma once

// Clears every variable the program or its tests read from the environment and points HOME at a
// fresh private directory, removed when the process that made it ends. Variables a test needs it
// sets itself. TMPDIR and PATH are kept: they say where scratch files go and where the tools are.
void IsolateTestEnvironment();
