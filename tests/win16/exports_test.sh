#!/bin/bash
# What the platform library exports, and what the module takes from it.
#   exports_test.sh LIBWIN16 MODULE HEADER_DIR
# The library exports exactly the C functions its headers mark WIN16_API, and
# of C++ only the hosts' and drivers' calls (automation, display, the MCI driver
# registry and the temporary folder); nothing of its internals, of
# the standard library or of the tests' fault injection. The module takes only
# C names from it.
set -u
library=$1
module=$2
headers=$3
fail=0
complain() { echo "FAIL: $*" >&2; fail=1; }

defined=$(nm -D --defined-only "$library" | awk '{ print $3 }' | sort -u)
[[ -n $defined ]] || { echo "FAIL: nm found no symbols in $library" >&2; exit 1; }

# The C interface as the headers declare it: each name after WIN16_API and before "(".
declared=$(cat "$headers/windows.h" "$headers/mmsystem.h" "$headers/module_format.h" "$headers/faults.h" |
    grep -o 'WIN16_API [^(;]*(' | sed -E 's/.*[ *]([A-Za-z_][A-Za-z_0-9]*)\($/\1/' | sort -u)
[[ $(wc -l <<<"$declared") -gt 100 ]] || complain "too few WIN16_API declarations read from $headers"
exported_c=$(grep -v '^_Z' <<<"$defined")
missing=$(comm -23 <(echo "$declared") <(echo "$exported_c"))
extra=$(comm -13 <(echo "$declared") <(echo "$exported_c"))
[[ -z $missing ]] || complain "declared WIN16_API but not exported: $(echo $missing)"
[[ -z $extra ]] || complain "C names exported but not declared WIN16_API: $(echo $extra)"

# C++: only the named interface, whole functions of it.
interface='^win16::(automation::|display::|mci::|temporaryFolder)'
while read -r name; do
    [[ -z $name ]] && continue
    readable=$(c++filt "$name")
    [[ $readable =~ $interface ]] || complain "exported C++ symbol outside the interface: $readable"
done < <(grep '^_Z' <<<"$defined")
for hidden in recentFarBlocks recentFarProcs armFault resetFaults cutFileReadShort injectedFailure; do
    grep -q "$hidden" <<<"$defined" && complain "exported: $hidden"
done

# The module: nothing of the platform but C names.
while read -r name; do
    [[ -z $name ]] && continue
    readable=$(c++filt "$name")
    [[ $readable == *win16* ]] && complain "the module takes a C++ name of the platform: $readable"
done < <(nm -D --undefined-only "$module" | awk '$1 == "U" { print $2 }' | grep '^_Z')
taken=$(nm -D --undefined-only "$module" | awk '$1 == "U" { print $2 }' | grep -v '^_Z' | sort -u)
[[ -n $(comm -12 <(echo "$taken") <(echo "$exported_c")) ]] || complain "the module takes no platform function at all"

[[ $fail == 0 ]] && echo "$(wc -l <<<"$defined") symbols exported, $(wc -l <<<"$exported_c") of them C"
exit $fail
