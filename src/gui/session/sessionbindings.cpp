#include "sessionbindings.h"

// Filled in as the session commands and their dialogs land.
void RegisterSessionDialogs(DialogRegistry&, QWidget*, VellumCore&)
{
}

void BindSessionActions(QMainWindow&, VellumCore&)
{
}
