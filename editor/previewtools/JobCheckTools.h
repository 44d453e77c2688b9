#pragma once

// Makes the design view's factory build the toolpath preview (mode 37) and
// the troubleshooter (mode 28). The program does it once at start-up.
void RegisterJobCheckTools();
