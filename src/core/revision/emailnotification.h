#pragma once

// "Send eMail": a notification about the selected revisions or releases,
// or the Notes or To-do text, of the open project, addressed to the
// project's e-mail addresses and handed to the person's mail program.

#include <QString>

class TOrb_eMail;
class VellumCore;

// Fills `mail` for the page the window shows: the subject names the
// project and the top row's record (or "notes", "todo"), the body holds
// each selected record's description followed by an empty line, newest
// first. False, with `mail` untouched, when the page's table shows no
// record (there is nothing to announce).
bool ComposeNotification(const VellumCore& core, TOrb_eMail& mail);

// The composed message as a person reads it: the header lines, an empty
// line and the body, with plain line feeds.
QString NotificationText(const TOrb_eMail& mail);

// The command: composes and hands over the message, and logs the outcome.
bool SendEMailNotification(VellumCore& core);
