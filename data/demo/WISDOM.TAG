A journey of a thousand miles begins with a single step.
Measure twice, cut once.
The best time to plant a tree was twenty years ago. The second best time is now.
Still waters run deep.
Many hands make light work.
Don't count your chickens before they hatch.
Where there's a will, there's a way.
Actions speak louder than words.

