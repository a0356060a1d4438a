// SampleData.h. Written straight into the store (no M is run), so a fresh installation
// has its demo content before the first session opens.
#include "server/daemon/SampleData.h"

#include "server/engine/GlobalStore.h"
#include "server/engine/RoutineStorage.h"

#include <ctime>

namespace oskra::server {

namespace {

// $LIST elements, enough for the demo values: strings and non-negative integers.
std::string lstr(const std::string& s)
{
    // The first byte is the element's total length, counting itself and the type byte, hence + 2.
    // "Ann" becomes 5, 1, 'A', 'n', 'n'. With a single length byte, s may hold at most 253 bytes.
    return std::string(1, static_cast<char>(s.size() + 2)) + "\x01" + s;
}
std::string lint(unsigned value)
{
    // Collects the value's bytes, lowest first, without leading zero bytes. 42 gives 3, 4, 42, and
    // 300 gives 4, 4, 44, 1. Zero has no data bytes at all and becomes 2, 4.
    std::string data;
    for (; value > 0; value >>= 8)
        data.push_back(static_cast<char>(value & 0xff));
    return std::string(1, static_cast<char>(data.size() + 2)) + "\x04" + data;
}

void put(GlobalStore& store, const std::string& ns, const std::string& global,
         const Subscripts& subs, const std::string& value)
{
    store.set(ns, global, subs, value);
}

} // namespace

std::string horologNow()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // Days from 1840-12-31 to 1970-01-01 are 47117; use the local calendar date.
    std::tm midnight = local;
    midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
    // timegm reads the local calendar fields as if they were UTC, so the division is exact and the
    // time zone cannot shift the day. A local date of 1970-01-02 gives 1, and so day 47118.
    long long localDays = static_cast<long long>(::timegm(&midnight)) / 86400;
    // Taken from local, not midnight, whose time fields are already zero. 01:02:03 gives 3600 +
    // 120 + 3 = 3723.
    long seconds = local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
    return std::to_string(localDays + 47117) + "," + std::to_string(seconds);
}

const std::vector<SampleRoutine>& sampleRoutines()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid. SHAPES includes SHAPESINC by name and uses its macros, so the two entries must
    // be renamed together.
    static const std::vector<SampleRoutine> routines = {
        {"INT",
         "HELLO",
         {"HELLO ; greeting and a little arithmetic", " w \"Hello from Oskra!\",!", " q",
          "ADD(a,b) ; the sum of two numbers", " q a+b",
          "LIST ; every person of ^Person, one per line", " n id s id=\"\"",
          " f  s id=$o(^Person(id)) q:id=\"\"  w id,\": \",^Person(id),!", " q"}},
        {"INT",
         "COUNTER",
         {"COUNTER ; counts up and remembers the last value", " n i",
          " f i=1:1:10 s ^Counter=$g(^Counter)+1", " q ^Counter", "", "RESET k ^Counter q"}},
        {"MAC",
         "SHAPES",
         {"#include SHAPESINC", "SHAPES ; areas of simple shapes", " q",
          "SQUARE(side) q $$$SQUARE(side)", "CIRCLE(r) q $$$PI*r*r"}},
        {"INC", "SHAPESINC", {"#define PI 3.14159265", "#define SQUARE(%x) ((%x)*(%x))"}},
    };
    return routines;
}

void loadSampleData(GlobalStore& store, const std::string& ns)
{
    // Read once so that all the sample routines carry the same time stamp.
    const std::string stamp = horologNow();
    for (const SampleRoutine& r : sampleRoutines())
        writeRoutineLines(store, ns, routineGlobal(r.type), r.name, r.lines, stamp);

    // Several levels with numeric and string subscripts.
    struct Person
    {
        const char* id;
        const char* name;
        const char* city;
        const char* phone;
    };
    // The ids 1, 2 and 10 tell numeric order from text order, in which "10" would come before "2".
    for (const Person& p : {Person{"1", "Ann Lee", "Tartu", "555-0100"},
                            Person{"2", "Bo Mets", "Tallinn", "555-0101"},
                            Person{"10", "Cai Oja", "Narva", "555-0102"}}) {
        // This node holds a value and also has the descendants set below, so a reader must handle
        // both at once.
        put(store, ns, "Person", {p.id}, p.name);
        put(store, ns, "Person", {p.id, "address", "city"}, p.city);
        // The id is placed inside the text: id 1 gives "51000" and id 10 gives "510000".
        put(store, ns, "Person", {p.id, "address", "zip"}, "5" + std::string(p.id) + "000");
        put(store, ns, "Person", {p.id, "phone", "1"}, p.phone);
        put(store, ns, "Person", {p.id, "visits", "2026", "1", "15"}, "check-up");
    }
    // Gives one person a second phone, so the number of children differs between otherwise alike
    // records.
    put(store, ns, "Person", {"2", "phone", "2"}, "555-0199");

    // A level of exactly 100 subscripts, and one of exactly 41.
    for (int i = 1; i <= 100; ++i)
        put(store, ns, "Wide", {std::to_string(i)}, "item " + std::to_string(i));
    for (int i = 1; i <= 41; ++i)
        put(store, ns, "Wide41", {std::to_string(i)}, "row " + std::to_string(i));

    // Values and subscripts the editor must show and write back unchanged.
    put(store, ns, "Values", {"control"},
        std::string("tab\there\r\nbell\x07"
                    "esc\x1b"
                    "del\x7f"));
    // The explicit length of 12 (6 + 1 + 5) is needed: built from the bare literal, the string
    // would end at the NUL and hold just "before".
    put(store, ns, "Values", {"nul"}, std::string("before\0after", 12));
    // Four single bytes above 127 that do not form valid UTF-8, so the value survives only if it
    // is handled as raw bytes.
    put(store, ns, "Values", {"high"}, std::string("\xe4\xf6\xfc\xff", 4));
    put(store, ns, "Values", {"quote"}, "He said \"hi\" and \"\"bye\"\"");
    // A node that exists with an empty value, which is different from a node that was never set.
    put(store, ns, "Values", {"empty"}, "");
    // A list is its elements laid end to end with no outer header: 5 + 3 + 7 = 15 bytes here.
    put(store, ns, "Values", {"list"}, lstr("Ann") + lint(42) + lstr("Tartu"));
    put(
        store, ns, "Values", {"nested"}, lstr("point") + [] {
            // The inner list is 3 + 3 = 6 bytes, so its wrapper starts with 8. It has the same
            // layout as a string element, with the list's bytes as the data.
            std::string inner = lint(3) + lint(4);
            return std::string(1, static_cast<char>(inner.size() + 2)) + "\x01" + inner;
        }());
    // A length byte that counts only itself: an element with neither a type byte nor data.
    put(store, ns, "Values", {"emptylist"}, std::string("\x01", 1));
    put(store, ns, "Values", {"long"}, std::string(32000, 'L')); // the longest M string
    put(store, ns, "Values", {"sub\"quote"}, "a subscript holding a quote");
    put(store, ns, "Values", {"\ttab"}, "a subscript holding a tab");
    // Listed in numeric order and stored one level deeper, under "num", with a negative number and
    // a fraction among them.
    for (const char* n : {"-1", "0", "1.5", "2", "10"})
        put(store, ns, "Values", {"num", n}, std::string("number ") + n);
}

} // namespace oskra::server
