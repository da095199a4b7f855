#include "revisionbindings.h"

// Filled in as the revision commands and their dialogs land.
void RegisterRevisionDialogs(DialogRegistry&, QWidget*, VellumCore&)
{
}

void BindRevisionActions(QMainWindow&, VellumCore&)
{
}
