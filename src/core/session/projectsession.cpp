#include "projectsession.h"

#include "app/vellumcore.h"

// Placeholder bodies until the session commands land.
ProjectSession::ProjectSession(VellumCore& core)
    : m_core(core)
{
}

bool ProjectSession::newProject() { return false; }
bool ProjectSession::openProject(const QString&) { return false; }
bool ProjectSession::saveProject() { return false; }
bool ProjectSession::saveProjectAs() { return false; }
bool ProjectSession::closeProject() { return false; }
bool ProjectSession::openRecent(int) { return false; }
void ProjectSession::resetProjectLocation() {}
bool ProjectSession::projectInformation() { return false; }
void ProjectSession::updateRecentList() {}
