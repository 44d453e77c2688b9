#pragma once

// Registers the pictures of the machine panels and of the common widgets they
// hold; safe to call more than once.
void InitMachineWidgetResources();
