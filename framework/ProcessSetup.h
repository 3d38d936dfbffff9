// What the whole process needs before it does anything else: the commands it runs are found on
// a fixed PATH, a console or file that cannot take more output never ends it, and the console
// is flushed with every message.
#pragma once

void PrepareProcess();
