;Quenmark 1.0.0
;Custom GCode device profile, absolute coords
;Bounds: X10 Y10 to X60 Y40
;Project Units: Metric
;Safe Retract = 5
;Stock Thickness: 10
;Z Zero: Top
;Workpiece origin is at the Bottom Left
G00 G17 G40
G21;Restore metric mode
G54

G90;Restore absolute mode
;Profile 1 @ 20 mm/sec, 18000 RPMs
M5
; T1
M3 S18000
G0 Z5
G0 X10Y10Z5
G0 Z0.5
G1 Z-1.5F500
G1 X60F1200
G1 Y40
G1 X10
G1 Y10
G1 Z-3F500
G1 X60F1200
G1 Y40
G1 X10
G1 Y10
G0 Z5
;Drill 1 @ 5 mm/sec, retract 10 mm/sec, 12000 RPMs
M5
; T2
M3 S12000
G0 Z5
G0 X20Y25Z5
G1 Z-4F300
G0 Z5
G0 X50
G1 Z-4
G0 Z5
M5
G90;Restore absolute mode
G0
