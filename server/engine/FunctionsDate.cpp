// Dates and times: $ZDATE $ZDATEH $ZTIME $ZTIMEH over $HOROLOG's day count (day 1 is
// 1 January 1841) and seconds after midnight. Formats: $ZDATE 1 MM/DD/[YY]YY, 2 DD Mmm
// [YY]YY, 3 YYYY-MM-DD, 4 DD/MM/[YY]YY, 5 Mmm D, YYYY, 6 Mmm D YYYY, 7 Mmm DD YYYY,
// 8 YYYYMMDD, 10 day of week, 14 day of year; year option 4 forces four digits.
// $ZTIME 1 HH:MM:SS, 2 HH:MM, 3 HH:MM:SSAM, 4 HH:MMAM. The clock itself: horolog().
#include "server/engine/internal/Intrinsics.h"
#include "server/engine/internal/JobContext.h"
#include "server/engine/internal/Number.h"

#include <cstdio>
#include <ctime>

namespace oskra::server {

namespace {

using Args = std::vector<std::string>;

// Added to a Unix day it gives a $H day, subtracted it goes back. $H days run from 0, so the
// smallest Unix day in use is -47117.
constexpr long long unixEpochDay = 47117; // $H day of 1970-01-01

// Days since 1970-01-01 to y/m/d (proleptic Gregorian).
void civilFromDays(long long z, long long& y, unsigned& m, unsigned& d)
{
    // Moves day 0 to 1 March of year 0, so a leap day falls at the end of the shifted year and
    // month lengths need no leap test.
    z += 719468;
    // An era is 400 years, 146097 days. The adjustment for negative z makes the division round
    // down, which keeps doe within 0 to 146096.
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Taking out the leap days first lets a plain division by 365 give the year. Unix day 0 has
    // doe 135080, so (135080 - 92 + 3 - 0) / 365 is 369, and with era 4 the shifted year is 1969.
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, and 153 is the length of five months from March. For Unix day
    // 0, doy 306 gives mp 10 and d 1; mp 10 and 11 are January and February, so m is 1 and the
    // year steps up to 1970.
    unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
}

// Inverse of civilFromDays. It does not check d: 31 April comes out as the day number of 1 May,
// and fnZdateh relies on this to detect days a month lacks.
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    y -= m <= 2;
    long long era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = static_cast<unsigned>(y - era * 400);
    unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

const char* monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string two(long long v)
{
    // Room for the longest signed 64-bit number, 20 characters, and its terminator. The 02 is a
    // minimum width, so longer values are not cut.
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02lld", v);
    return buf;
}

std::string fnZdate(JobContext& job, Args& a)
{
    long long h = toInteger(a[0]); // "days,seconds" reads as its day count
    long long format = a.size() > 1 && !a[1].empty() ? toInteger(a[1]) : 1;
    long long yearOption = a.size() > 3 && !a[3].empty() ? toInteger(a[3]) : 0;
    // 2980013 is 31 December 9999 and 0 is 31 December 1840, so the year below has four digits and
    // format 8 stays eight characters long.
    if (h < 0 || h > 2980013)
        throw MError("ILLEGAL VALUE", job.place(), a[0]);
    long long y;
    unsigned m, d;
    civilFromDays(h - unixEpochDay, y, m, d);
    std::string year = std::to_string(y);
    // Two-digit years only for the twentieth century, unless four are asked for.
    std::string shortYear = (yearOption != 4 && y >= 1900 && y <= 1999) ? two(y % 100) : year;
    std::string mon = monthNames[m - 1];
    switch (format) {
    case 1:
        return two(m) + "/" + two(d) + "/" + shortYear;
    case 2:
        return two(d) + " " + mon + " " + shortYear;
    case 3:
        return year + "-" + two(m) + "-" + two(d);
    case 4:
        return two(d) + "/" + two(m) + "/" + shortYear;
    case 5:
        return mon + " " + std::to_string(d) + ", " + year;
    case 6:
        return mon + " " + std::to_string(d) + " " + year;
    case 7:
        return mon + " " + two(d) + " " + year;
    case 8:
        return year + two(m) + two(d);
    case 10:
        return std::to_string((h + 4) % 7); // $H 0 was a Thursday, day 4 from Sunday
    case 14:
        // Counts from 1 January of the same year, which gives 1; 31 December gives 366 in a leap
        // year.
        return std::to_string(h - unixEpochDay - daysFromCivil(y, 1, 1) + 1);
    default:
        // A missing or empty format became 1 above, so a[1] exists whenever this is reached.
        throw MError("ILLEGAL VALUE", job.place(), "format " + a[1]);
    }
}

std::string fnZdateh(JobContext& job, Args& a)
{
    const std::string& s = a[0];
    long long format = a.size() > 1 && !a[1].empty() ? toInteger(a[1]) : 1;
    // sscanf leaves %n out of its result, so the counts compared below are 5 and 3. n stays 0
    // unless the whole pattern matched.
    int y = 0, m = 0, d = 0, n = 0;
    bool ok = false;
    char c1 = 0, c2 = 0;
    switch (format) {
    case 1:
        ok = std::sscanf(s.c_str(), "%d%c%d%c%d%n", &m, &c1, &d, &c2, &y, &n) == 5;
        break;
    case 3:
        ok = std::sscanf(s.c_str(), "%d-%d-%d%n", &y, &m, &d, &n) == 3;
        break;
    case 4:
        ok = std::sscanf(s.c_str(), "%d%c%d%c%d%n", &d, &c1, &m, &c2, &y, &n) == 5;
        break;
    case 8:
        // The widths are upper limits that shorter numbers also satisfy, hence the separate length
        // test.
        ok = s.size() == 8 && std::sscanf(s.c_str(), "%4d%2d%2d%n", &y, &m, &d, &n) == 3;
        break;
    default:
        throw MError("ILLEGAL VALUE", job.place(), "format " + a[1]);
    }
    // The length from the last separator tells a two-digit year from a padded one: "01/05/24"
    // leaves 3 characters and means 1924, while "01/05/0024" leaves 5, stays year 24 and fails the
    // day test below.
    if (ok && (format == 1 || format == 4) && y < 100 && s.size() - s.rfind(c2) <= 3)
        y += 1900;
    // n must reach the end of the text, so trailing characters are refused. The month and day
    // ranges must hold before the casts to unsigned below.
    ok = ok && static_cast<std::size_t>(n) == s.size() && m >= 1 && m <= 12 && d >= 1 && d <= 31;
    if (ok) {
        long long days = daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
        long long cy;
        unsigned cm, cd;
        // Converting back exposes impossible days: 29 February 1900 returns as 1 March. Comparing
        // the day alone is enough, since d is at most 31 and the overrun at most three days.
        civilFromDays(days, cy, cm, cd);
        ok = cd == static_cast<unsigned>(d) && days + unixEpochDay >= 0;
        if (ok)
            return std::to_string(days + unixEpochDay);
    }
    // Covers dates that fail to parse or do not exist; an unknown format has already thrown above.
    // The sixth argument is returned even when it is empty.
    if (a.size() > 5)
        return a[5]; // the error value
    throw MError("ILLEGAL VALUE", job.place(), s);
}

std::string fnZtime(JobContext& job, Args& a)
{
    long long t = toInteger(a[0]);
    long long format = a.size() > 1 && !a[1].empty() ? toInteger(a[1]) : 1;
    if (t < 0 || t >= 86400)
        throw MError("ILLEGAL VALUE", job.place(), a[0]);
    // 45296 splits into 12, 34 and 56.
    long long hh = t / 3600, mm = t / 60 % 60, ss = t % 60;
    switch (format) {
    case 1:
        return two(hh) + ":" + two(mm) + ":" + two(ss);
    case 2:
        return two(hh) + ":" + two(mm);
    case 3:
    case 4: {
        // Hours 0 and 12 both show as 12, so 0 gives 12:00:00AM and 43200 gives 12:00:00PM.
        long long h12 = hh % 12 == 0 ? 12 : hh % 12;
        std::string out = two(h12) + ":" + two(mm);
        if (format == 3)
            out += ":" + two(ss);
        return out + (hh < 12 ? "AM" : "PM");
    }
    default:
        throw MError("ILLEGAL VALUE", job.place(), "format " + a[1]);
    }
}

std::string fnZtimeh(JobContext& job, Args& a)
{
    int hh = 0, mm = 0, ss = 0, n = 0;
    const std::string& s = a[0];
    // n is set after the minutes and again after the seconds if there are any, so it marks the end
    // of the part that parsed. "9:30PM" gives two fields and n 4, leaving "PM", and the result is
    // 77400.
    int fields = std::sscanf(s.c_str(), "%d:%d%n:%d%n", &hh, &mm, &n, &ss, &n);
    std::string rest = s.substr(static_cast<std::size_t>(n));
    // 12PM stays 12 while 12AM below becomes 0.
    if (rest == "PM" || rest == "pm") {
        if (hh < 12)
            hh += 12;
    } else if (rest == "AM" || rest == "am") {
        if (hh == 12)
            hh = 0;
    } else if (!rest.empty()) {
        // Sends any other trailing text to the shared error below. Text that fails before the
        // minutes leaves n at 0 and so lands here whole, unless it is empty.
        fields = 0;
    }
    if (fields < 2 || hh > 23 || mm > 59 || ss > 59 || hh < 0 || mm < 0 || ss < 0)
        throw MError("ILLEGAL VALUE", job.place(), s);
    return std::to_string(hh * 3600 + mm * 60 + ss);
}

} // namespace

std::string horolog()
{
    // Both halves come from this one reading, so the day and the seconds cannot fall on different
    // sides of midnight.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    long long days = daysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                   static_cast<unsigned>(local.tm_mday)) +
                     unixEpochDay;
    // Built from the local clock fields, so on a day when daylight saving changes this is the time
    // shown, not the seconds elapsed.
    long long seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return std::to_string(days) + "," + std::to_string(seconds);
}

const std::vector<FunctionDef>& dateFunctions()
{
    // Built on the first call and shared by reference afterwards. The functions read a[0] without
    // a size check, so they depend on at least one argument being passed.
    static const std::vector<FunctionDef> table = {
        {"ZDATE", "ZD", 1, 9, FnEvaluateArgs, fnZdate, nullptr},
        {"ZDATEH", "ZDH", 1, 9, FnEvaluateArgs, fnZdateh, nullptr},
        {"ZTIME", "ZT", 1, 3, FnEvaluateArgs, fnZtime, nullptr},
        {"ZTIMEH", "ZTH", 1, 3, FnEvaluateArgs, fnZtimeh, nullptr},
    };
    return table;
}

} // namespace oskra::server
