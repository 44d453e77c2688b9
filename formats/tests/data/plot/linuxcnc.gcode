%
(outline for a LinuxCNC laser)
; LinuxCNC
G21 G90 G64 P0.01
G0 Z5
G0 X5 Y5
M3 S800
G1 X15 Y5 F600
G1 X15 Y15
G1 X5 Y15
G1 X5 Y5
M5
G0 X25 Y5
G0 Z-1
G0 Z5
(lower-case words end a line) g1 x100
M2
%
