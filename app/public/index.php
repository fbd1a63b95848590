<?php
echo "Vorkanta Vux";
