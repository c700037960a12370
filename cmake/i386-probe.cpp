int main() { return sizeof(void*) == 4 ? 0 : 1; }
