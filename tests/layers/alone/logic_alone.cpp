// Linked with the whole of the logic and nothing of the platform but a text
// codec: a logic file that calls into a platform part fails this link.
int main() { return 0; }
