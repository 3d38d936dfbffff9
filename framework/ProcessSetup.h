// What the whole process needs before it does anything else: the commands it runs are found on
// a fixed PATH and start without the dynamic loader's LD_ variables, they make nothing writable
// by others (022 added to the umask), a console or file that cannot take more output never ends
// it (the soft file-size limit raised to the hard one), and the console is flushed with every
// message.
#pragma once

namespace framework {

void PrepareProcess();

// Starts the program again, with the same arguments, when its environment held any of the
// dynamic loader's LD_ variables; returns only when there were none or the restart failed.
// First thing in main, before anything is loaded or written.
void RestartWithoutLoaderVariables(char** argv);

}  // namespace framework
