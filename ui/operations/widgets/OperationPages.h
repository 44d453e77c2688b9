#pragma once

class CNCOperationWidget;
class QWidget;

// The page of the operation form for a kind: the kind's own page where it
// has fields of its own, else the base form.
CNCOperationWidget* CreateOperationPage(int kind, QWidget* parent);
