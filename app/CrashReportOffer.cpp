/*
 * Decides whether to offer sending crash reports; the preference is checked first, so a refusal
 * avoids reading the folder.
 */
#include "app/CrashReport.h"

#include "app/Preferences.h"
#include "core/AppContext.h"

bool ShouldOfferCrashReports()
{
    return ShouldOfferCrashReports(theApp.preferences, CrashReportFolder());
}

bool ShouldOfferCrashReports(const Preferences* preferences, const QString& folder)
{
    if (preferences && !preferences->AskToSendCrashReports) return false;
    return !FindUnsentCrashReports(folder).isEmpty();
}
