// SPDX-License-Identifier: Apache-2.0
int main() { return sizeof(void*) == 4 ? 0 : 1; }
