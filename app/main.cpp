#include "TenaxU.h"

int main() { return 0; }
