# Sourced by the packaging checks: fault says what is wrong and counts it, so that a check reports every
# fault it finds before it fails.
faults=0
fault() {
    echo "FAULT: $*"
    faults=$((faults + 1))
}
