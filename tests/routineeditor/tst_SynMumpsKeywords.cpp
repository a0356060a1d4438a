// The keyword table of the M scanner: every keyword lies in the bucket of its own hash, the
// table holds exactly the 253 keywords (commands, "$" functions and special variables,
// structured system variables), and each is recognised in the line position where it counts.
#include "routineeditor/SynHighlighterMumps.h"
#include "routineeditor/SynMumpsKeywords.h"
#include "tests/routineeditor/TokenTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

using namespace oskra::routineeditor;

namespace {

using SynMumpsKeywords::kBucketCount;
using SynMumpsKeywords::kBuckets;

// The keyword lists as documented for users, blank-separated.
const char* const kCommands =
    "b break c close d do e else f for g goto h halt hang i if j job k kill ks ksubscript kv "
    "kvalue l lock m merge n new o open p print q quit r read s set tc tcommit tro trollback "
    "ts tstart u use v view w write x xecute zb zn znew znspace zp zsync zt ztrap zw zwrite "
    "zzdump";
// Names are in lower case with their dollar sign, exactly as the table spells them, because the
// lists are compared as plain strings. A short form and its long form, such as $p and $piece, are
// separate entries. A new name must go into the scanner's table too, and both the 179 checked
// below and kKeywordCount have to grow with it.
const char* const kDollarNames =
    "$a $ascii $bit $bitcount $bitfind $bitlogic $c $char $d $data $device $e $ec $ecode $es "
    "$estack $et $etrap $extract $f $find $fn $fnumber $g $get $h $horolog $i $increment $io "
    "$j $job $justify $k $key $l $lb $ld $length $lf $lg $li $list $listbuild $listdata "
    "$listfind $listget $listlength $listsame $ll $ls $na $name $o $order $p $piece "
    "$principal $q $ql $qlength $qs $qsubscript $query $quit $r $random $re $reference "
    "$replace $reverse $s $select $st $stack $storage $sy $system $t $test $text $tl $tlevel "
    "$tr $translate $v $view $x $y $za $zabs $zarccos $zarcsin $zarctan $zb $zbitand $zbitcat "
    "$zbitcount $zbitextract $zbitfind $zbitget $zbitlen $zbitnot $zbitor $zbitrot $zbitset "
    "$zbitstr $zbitxor $zboolean $zc $zchild $zconvert $zcos $zcot $zcrc $zcsc $zcvt $zd "
    "$zdate $zdateh $zdh $zdll $ze $zeof $zerror $zexp $zguid $zh $zhorolog $zla $zlascii "
    "$zlc $zlcase $zlchar $zln $zlog $zlower $zn $zname $znspace $zp $zparent $zpcrem "
    "$zpcrematch $zpcrer $zpcrereplace $zpcres $zpcresearch $zpi $zpos $zpower $zprevious "
    "$zqa $zqascii $zqc $zqchar $zquote $zr $zreference $zsec $zsin $zsqr $zt $ztan $zth "
    "$ztimeh $ztimestamp $ztimezone $ztrap $zts $ztz $zucase $zupper $zv $zversion $zwa "
    "$zwascii $zwc $zwchar";
// The caret belongs to the keyword. Four names in a short and a long form make the 8 counted
// below, and 66 + 179 + 8 gives the 253 of the whole table.
const char* const kStructuredSystemVariables = "^$g ^$global ^$j ^$job ^$l ^$lock ^$r ^$routine";

// Splits at white space, so the adjacent string pieces above must each end in a blank, the last
// one excepted; otherwise the last word of one piece would merge with the first word of the next.
std::vector<std::string> words(const char* text)
{
    std::istringstream in(text);
    std::vector<std::string> result;
    for (std::string w; in >> w;)
        result.push_back(w);
    return result;
}

std::vector<std::string> tableKeywords()
{
    std::vector<std::string> result;
    for (std::size_t i = 0; i < kBucketCount; ++i) {
        // A bucket's keyword array has a fixed length, and unused slots hold null, so they have to
        // be skipped before a string is built from them.
        for (const char* k : kBuckets[i].keywords) {
            if (k != nullptr)
                result.emplace_back(k);
        }
    }
    return result;
}

std::string upper(std::string s)
{
    // The cast to unsigned char is required because toupper is undefined for negative values other
    // than EOF. The "$" and "^" in front of a name pass through unchanged.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

TEST(MumpsKeywords, TableHoldsExactlyTheDocumentedKeywords)
{
    std::vector<std::string> expected = words(kCommands);
    EXPECT_EQ(expected.size(), 66u);
    for (const char* list : {kDollarNames, kStructuredSystemVariables}) {
        auto more = words(list);
        expected.insert(expected.end(), more.begin(), more.end());
    }
    EXPECT_EQ(words(kDollarNames).size(), 179u);
    EXPECT_EQ(words(kStructuredSystemVariables).size(), 8u);

    std::vector<std::string> table = tableKeywords();
    EXPECT_EQ(table.size(), static_cast<std::size_t>(SynMumpsKeywords::kKeywordCount));
    // A set drops repeats, so the two sizes agree only when each keyword occurs once in the table.
    EXPECT_EQ(std::set<std::string>(table.begin(), table.end()).size(), table.size())
        << "a keyword appears twice";
    // The table comes in bucket order and the lists in the order they were typed, so both are
    // sorted before they are compared.
    std::sort(expected.begin(), expected.end());
    std::sort(table.begin(), table.end());
    EXPECT_EQ(table, expected);
}

TEST(MumpsKeywords, EveryKeywordLiesInTheBucketOfItsOwnHash)
{
    TSynMumps scanner;
    std::set<int> seen;
    for (std::size_t i = 0; i < kBucketCount; ++i) {
        const SynMumpsKeywords::Bucket& bucket = kBuckets[i];
        // insert reports false in second when the hash was met before, which would mean two
        // buckets for one hash.
        EXPECT_TRUE(seen.insert(bucket.hash).second) << "bucket " << bucket.hash << " twice";
        EXPECT_GE(bucket.hash, 0);
        EXPECT_LE(bucket.hash, SynMumpsKeywords::kMaxHash);
        ASSERT_NE(bucket.keywords[0], nullptr) << "empty bucket " << bucket.hash;
        for (const char* k : bucket.keywords) {
            if (k == nullptr)
                continue;
            const std::string line(k);
            scanner.SetLine(line, 1);
            // Offset 0 is the start of the word. The hash is computed by the scanner itself, so a
            // keyword filed under a wrong number shows up here by name.
            EXPECT_EQ(scanner.KeyHash(0), bucket.hash) << k;
            EXPECT_EQ(scanner.IdentKind(0), tkKey) << k;
            // The table holds lower case only, so finding the upper-case spelling proves that the
            // lookup ignores case.
            const std::string upperLine = upper(line);
            scanner.SetLine(upperLine, 1);
            EXPECT_EQ(scanner.IdentKind(0), tkKey) << upperLine;
        }
    }
}

TEST(MumpsKeywords, ZpreviousHasTheLargestHash)
{
    TSynMumps scanner;
    const std::string line = "$zprevious";
    scanner.SetLine(line, 1);
    // The hash adds the letters' places in the alphabet and the dollar sign adds nothing:
    // 26+16+18+5+22+9+15+21+19 = 151.
    EXPECT_EQ(scanner.KeyHash(0), 151);
    int largest = 0;
    for (std::size_t i = 0; i < kBucketCount; ++i)
        largest = std::max(largest, kBuckets[i].hash);
    EXPECT_EQ(largest, 151);
    // Six times 26 is 156, more than the hash of any bucket, so the lookup has to answer
    // "identifier" for a sum the table does not cover.
    const std::string beyond = "ZZZZZZ";
    scanner.SetLine(beyond, 1);
    EXPECT_EQ(scanner.KeyHash(0), 156);
    EXPECT_EQ(scanner.IdentKind(0), tkIdentifier);
}

TEST(MumpsKeywords, ComparisonNeedsTheWholeWord)
{
    TSynMumps scanner;
    // Same letter sum as a keyword but different letters or length: not a keyword.
    for (const char* word : {"BA", "AB", "SETX", "$PIECEX", "ZPREVIOUS", "$ZPREVIOUSE"}) {
        const std::string line(word);
        scanner.SetLine(line, 1);
        // The sum alone cannot decide: ZPREVIOUS gives 151 just like $zprevious and differs only
        // in the dollar sign, and BA and AB both give 3, the sum of c.
        EXPECT_EQ(scanner.IdentKind(0), tkIdentifier) << word;
    }
}

TEST(MumpsKeywords, EachKeywordIsRecognisedWhereItCounts)
{
    TSynMumps scanner;
    for (const std::string& command : words(kCommands)) {
        // The leading blank moves the word out of the label column, so it is token 1, after the
        // blank, and is read as a command.
        const Tokens tokens = scanTokens(scanner, " " + upper(command) + " X");
        ASSERT_GE(tokens.size(), 2u);
        EXPECT_EQ(tokens[1], Token(upper(command), tkKey));
    }
    for (const std::string& name : words(kDollarNames)) {
        const Tokens tokens = scanTokens(scanner, " W " + name + "(1)");
        ASSERT_GE(tokens.size(), 4u);
        // Token 3 follows blank, W and blank. Special variables such as $horolog get the same kind
        // as true functions.
        EXPECT_EQ(tokens[3], Token(name, tkFunction));
    }
    for (const std::string& name : words(kStructuredSystemVariables)) {
        // At the caret the whole word is hashed: a keyword, shown as an identifier in an
        // argument, but as a keyword when it stands where a command word would.
        const Tokens argument = scanTokens(scanner, " K " + name);
        // The name is split in an argument: blank, K, blank, "^" and the rest make at least five
        // tokens, and only the text of the last is checked.
        ASSERT_GE(argument.size(), 5u);
        EXPECT_EQ(argument[3], Token("^", tkIdentifier));
        EXPECT_EQ(argument[4].first, name.substr(1));
        const Tokens command = scanTokens(scanner, " " + name);
        ASSERT_GE(command.size(), 2u);
        // Although the lookup covers the whole word, the token that carries the keyword kind is
        // the caret alone.
        EXPECT_EQ(command[1], Token("^", tkKey)) << name;
    }
}

} // namespace
